/*
 * Runs a command-line tool as a child process through posix_spawn. Standard input comes from
 * /dev/null, and standard output and standard error go to files in a test folder that are read
 * back afterwards. The constructor starts the child, signal() and wait() act on it only while
 * m_pid is positive, and wait() or the destructor reaps it. runTool chains start, wait and reading
 * both files for a tool run to its end.
 */
#include "tests/tools/ToolProcess.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Kelo::ToolTests {

namespace {
std::string readFile(const std::filesystem::path& path)
{
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}
} // namespace

ToolProcess::ToolProcess(const std::filesystem::path& folder, const std::string& program,
                         std::vector<std::string> arguments, const std::filesystem::path& outputTo)
{
  // Numbering each run keeps the files of successive runs of one program apart in the same folder:
  // vtr-flash-1.out, vtr-flash-2.out.
  static int runs = 0;
  const std::string stem = std::filesystem::path(program).filename().string() + "-" + std::to_string(++runs);
  m_output = outputTo.empty() ? folder / (stem + ".out") : outputTo;
  m_errors = folder / (stem + ".err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // argv[0] is the program path. The char pointers point into `arguments`, which lives until
  // posix_spawn has returned.
  arguments.insert(arguments.begin(), program);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (auto& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  // posix_spawn does no PATH search, so `program` must be a path. On failure m_pid stays -1, so
  // started() is false and wait() returns -1.
  if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
    m_pid = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ToolProcess::~ToolProcess()
{
  // A child still running when the object goes away, such as after a failed assertion, is killed
  // and reaped. wait() sets m_pid to -1, so an ended child is left alone.
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
}

void ToolProcess::signal(int number)
{
  if (m_pid > 0)
    kill(m_pid, number);
}

int ToolProcess::wait(std::chrono::seconds limit)
{
  if (m_pid <= 0)
    return -1;
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // Polls with WNOHANG every 20 ms, since waitpid itself takes no time limit.
  while (waitpid(m_pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
      m_pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  m_pid = -1;
  // A child ended by a signal gives -1, the same value as a timeout.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ToolProcess::standardOutput() const
{
  return readFile(m_output);
}

std::string ToolProcess::standardError() const
{
  return readFile(m_errors);
}

int runTool(const std::filesystem::path& folder, const std::string& program, std::vector<std::string> arguments,
            std::string* output, std::string* errors)
{
  ToolProcess process(folder, program, std::move(arguments));
  // Both files are read only after the child has ended.
  const int code = process.wait();
  if (output)
    *output = process.standardOutput();
  if (errors)
    *errors = process.standardError();
  return code;
}

} // namespace Kelo::ToolTests
