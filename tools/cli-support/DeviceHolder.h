#pragma once
// Which program holds a device file open, so that "in use" can say by whom: another process of
// this user with the file among its open files. Other users' processes cannot be looked into,
// and a simulated unit's socket is never a process's open file: then nothing is found.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace Kelo::CliSupport {

struct tDeviceHolder {
  pid_t pid = 0;
  std::string program; // the process's command name
};

// A process other than this one that has `node` open; nothing when none can be seen.
std::optional<tDeviceHolder> deviceHolder(const std::filesystem::path& node);

// "in use by vtr-updater (pid 1234)", or "in use by another program" when nobody can be named.
std::string inUseText(const std::optional<tDeviceHolder>& holder);

} // namespace Kelo::CliSupport
