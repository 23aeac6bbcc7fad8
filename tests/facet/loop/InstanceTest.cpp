// Two copies of a program: the second hands its argument to the first and exits with code 0.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
// A child program whose standard output the test reads line by line.
class Child {
public:
  Child(const std::vector<std::string>& arguments)
  {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> argv;
      for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    m_out = out[0];
  }
  ~Child()
  {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    ::close(m_out);
  }
  // The next line, or "" after ten seconds without one.
  std::string readLine()
  {
    std::string line;
    char c;
    while (true) {
      pollfd entry{m_out, POLLIN, 0};
      if (::poll(&entry, 1, 10000) <= 0 || ::read(m_out, &c, 1) != 1)
        return line;
      if (c == '\n')
        return line;
      line.push_back(c);
    }
  }
  int exitCode()
  {
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

private:
  pid_t m_pid = -1;
  int m_out = -1;
};
} // namespace

TEST(SingleInstance, SecondCopyHandsItsArgumentToTheFirstAndExitsZero)
{
  char folderTemplate[] = "/tmp/kelo-instance-XXXXXX";
  ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
  const fs::path folder = folderTemplate;
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  ::setenv("KELO_FACET_PLATFORM", "headless", 1);
  ::setenv("KELO_TEST_INSTANCE_KEY", "VTR Updater test", 1);
  const fs::path file = folder / "firmware notes.txt";
  std::ofstream(file) << "notes";

  Child first({INSTANCE_APP_PATH});
  ASSERT_EQ(first.readLine(), "first");

  struct tCase {
    std::string argument;
    std::string firstSays;
  };
  const tCase cases[] = {
      {"https://example.invalid/release?x=1", "OpenUrl https://example.invalid/release?x=1"},
      {file.string(), "OpenFile " + file.string()},
  };
  for (const auto& c : cases) {
    Child second({INSTANCE_APP_PATH, c.argument});
    EXPECT_EQ(second.readLine(), "handed over");
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.readLine(), c.firstSays);
  }
  // The first copy quits on OpenFile.
  EXPECT_EQ(first.exitCode(), 0);

  // A socket left by a copy that died does not stop the next copy from being the first.
  {
    Child crashed({INSTANCE_APP_PATH});
    ASSERT_EQ(crashed.readLine(), "first");
  } // killed without cleaning up
  Child next({INSTANCE_APP_PATH});
  EXPECT_EQ(next.readLine(), "first");
  fs::remove_all(folder);
}
