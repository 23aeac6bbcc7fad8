#pragma once
// One run of a command-line tool as a separate process, as a user or a script runs it: standard
// input from /dev/null, standard output and standard error into files of a test folder.

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Kelo::ToolTests {

class ToolProcess {
public:
  // Starts `program` with the arguments; the environment is the test's own (so the sim bus
  // folder the fixture chose is the tool's too). `outputTo` replaces the standard output file
  // (/dev/full, say); standardOutput() then reads that.
  ToolProcess(const std::filesystem::path& folder, const std::string& program, std::vector<std::string> arguments,
              const std::filesystem::path& outputTo = {});
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  bool started() const { return m_pid > 0; }
  void signal(int number);
  // The exit code; -1 when it ended by a signal, or was still running after `limit` (then it is
  // killed, so that a broken tool fails the test instead of hanging it).
  int wait(std::chrono::seconds limit = std::chrono::seconds(120));

  std::string standardOutput() const;
  std::string standardError() const;

private:
  pid_t m_pid = -1;
  std::filesystem::path m_output;
  std::filesystem::path m_errors;
};

// Runs the tool to its end; the exit code.
int runTool(const std::filesystem::path& folder, const std::string& program, std::vector<std::string> arguments,
            std::string* output = nullptr, std::string* errors = nullptr);

} // namespace Kelo::ToolTests
