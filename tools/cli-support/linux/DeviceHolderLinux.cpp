/*
 * Finds a process that has a given device file open by walking /proc. Each numeric entry other
 * than this process is a process whose fd folder holds one symbolic link per open file. The first
 * link equal to the device's resolved path names the holder, and the holder's command name comes
 * from its comm file. inUseText turns the result into the wording of an in-use message.
 */
#include "tools/cli-support/DeviceHolder.h"

#include <unistd.h>

#include <cctype>
#include <fstream>
#include <system_error>

namespace Kelo::CliSupport {

namespace {

bool isNumber(const std::string& text)
{
  if (text.empty())
    return false;
  for (const char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c)))
      return false;
  return true;
}

std::string commandName(const std::filesystem::path& process)
{
  std::ifstream in(process / "comm");
  std::string name;
  std::getline(in, name);
  return name;
}

} // namespace

std::optional<tDeviceHolder> deviceHolder(const std::filesystem::path& node)
{
  std::error_code error;
  // The node is resolved once so that a path given through a symlink can still match the fd links.
  const std::filesystem::path target = std::filesystem::weakly_canonical(node, error);
  if (error || target.empty())
    return std::nullopt;
  const std::string self = std::to_string(::getpid());
  // Processes come and go during the walk: every step takes its error instead of throwing.
  for (std::filesystem::directory_iterator process("/proc", error), end; !error && process != end;
       process.increment(error)) {
    const std::string name = process->path().filename().string();
    // Non-numeric entries of /proc are not processes, and this process is skipped so the tool
    // never names itself.
    if (!isNumber(name) || name == self)
      continue;
    std::error_code unreadable; // another user's process, or one that just ended
    for (std::filesystem::directory_iterator fd(process->path() / "fd", unreadable); !unreadable && fd != end;
         fd.increment(unreadable)) {
      std::error_code broken;
      const std::filesystem::path opened = std::filesystem::read_symlink(fd->path(), broken);
      // The first match in directory order wins, so only one holder is reported even if several
      // processes have the file open.
      if (!broken && opened == target)
        return tDeviceHolder{pid_t(std::stol(name)), commandName(process->path())};
    }
  }
  return std::nullopt;
}

std::string inUseText(const std::optional<tDeviceHolder>& holder)
{
  if (!holder)
    return "in use by another program";
  return "in use by " + (holder->program.empty() ? std::string("a program") : holder->program) + " (pid " +
         std::to_string(holder->pid) + ")";
}

} // namespace Kelo::CliSupport
