// "In use" names the program that holds the device file open, found among this user's
// processes; a file nobody holds, or only this process, names nobody.
#include "tools/cli-support/DeviceHolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace Kelo::CliSupport;

TEST(DeviceHolder, TheProcessHoldingTheFileIsNamed)
{
  const std::filesystem::path node =
      std::filesystem::temp_directory_path() / ("kelo-device-holder-" + std::to_string(::getpid()));
  std::ofstream(node) << "device\n";
  const int own = ::open(node.c_str(), O_RDONLY);
  ASSERT_GE(own, 0);
  EXPECT_FALSE(deviceHolder(node).has_value()) << "this process is no other program";

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Holds the file on a descriptor of its own, says so, and waits to be ended.
    const int held = ::open(node.c_str(), O_RDONLY);
    const char byte = held >= 0 ? 1 : 0;
    [[maybe_unused]] const ssize_t written = ::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(own);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 1);
  const auto holder = deviceHolder(node);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->pid, child);
  EXPECT_FALSE(holder->program.empty());
  EXPECT_EQ(inUseText(holder), "in use by " + holder->program + " (pid " + std::to_string(child) + ")");
  EXPECT_EQ(inUseText(std::nullopt), "in use by another program");
  EXPECT_FALSE(deviceHolder(node).has_value()) << "nobody holds it once the holder ended";
  std::filesystem::remove(node);
}
