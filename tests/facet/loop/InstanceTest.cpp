// Two copies of a program: the second hands its argument to the first and exits with code 0.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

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
      argv.reserve(arguments.size() + 1);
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

// A peer that sends its hand-over a byte at a time, never finishing, must neither freeze the first
// copy nor keep a second copy from being served; it is dropped once its second is up. A copy
// with nothing to hand over to a first copy without a window learns that it was not taken.
TEST(SingleInstance, SlowPeerDoesNotHoldUpTheFirstCopy)
{
  char folderTemplate[] = "/tmp/kelo-instance-XXXXXX";
  ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
  const fs::path folder = folderTemplate;
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  ::setenv("KELO_FACET_PLATFORM", "headless", 1);
  ::setenv("KELO_TEST_INSTANCE_KEY", "slow-peer-test", 1);

  Child first({INSTANCE_APP_PATH});
  ASSERT_EQ(first.readLine(), "first");

  const int slow = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / "kelo" / "slow-peer-test.sock").string();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::connect(slow, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    const uint32_t header[2] = {10006, 200};
    const char* bytes = reinterpret_cast<const char*>(header);
    for (int i = 0; i < 8 + 200 && !stop; ++i) {
      const char byte = i < 8 ? bytes[i] : 'x';
      if (::send(slow, &byte, 1, MSG_NOSIGNAL) != 1)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  });

  {
    Child second({INSTANCE_APP_PATH, "https://example.invalid/while-slow"});
    EXPECT_EQ(second.readLine(), "handed over");
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.readLine(), "OpenUrl https://example.invalid/while-slow");
  }
  {
    Child third({INSTANCE_APP_PATH});
    EXPECT_EQ(third.readLine(), "not taken");
    EXPECT_EQ(third.exitCode(), 0);
  }

  // The first copy closes the slow connection (bounded wait: ten seconds).
  pollfd entry{slow, POLLIN, 0};
  char byte = 0;
  ASSERT_EQ(::poll(&entry, 1, 10000), 1);
  EXPECT_EQ(::recv(slow, &byte, 1, MSG_DONTWAIT), 0);
  stop = true;
  trickle.join();
  ::close(slow);
  fs::remove_all(folder);
}
