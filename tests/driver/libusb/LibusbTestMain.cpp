// The libusb transport of these tests meets simulated units through the libusb-compatible front:
// the program is linked against the system's libusb, and starts itself again with the front's
// folder first in LD_LIBRARY_PATH when the dynamic loader did not take the front.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <string>
#include <unistd.h>

namespace {

int findFront(dl_phdr_info* info, size_t, void* found)
{
  if (info->dlpi_name && std::strstr(info->dlpi_name, KELO_LIBUSB_SIM_FRONT_DIR "/libusb-1.0.so.0"))
    *static_cast<bool*>(found) = true;
  return 0;
}

bool frontLoaded()
{
  bool found = false;
  dl_iterate_phdr(&findFront, &found);
  return found;
}

} // namespace

int main(int argc, char** argv)
{
  if (!frontLoaded()) {
    if (std::getenv("KELO_LIBUSB_TESTS_RESTARTED")) {
      std::fprintf(stderr, "driver_libusb_tests: the libusb front in %s was not loaded\n", KELO_LIBUSB_SIM_FRONT_DIR);
      return 1;
    }
    std::string path = KELO_LIBUSB_SIM_FRONT_DIR;
    if (const char* current = std::getenv("LD_LIBRARY_PATH"); current && *current)
      path += std::string(":") + current;
    setenv("LD_LIBRARY_PATH", path.c_str(), 1);
    setenv("KELO_LIBUSB_TESTS_RESTARTED", "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("driver_libusb_tests: execv");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
