// unit-open-probe TRANSPORT: on each "open" line of standard input, opens the run-time DFU
// interface of the one unit on the transport ("sim" or "libusb") through the driver and answers
// with the driver's result code; "close" drops every handle it holds. Another process for the
// tests of a unit's one-process-at-a-time use. It finds the path itself: a libusb instance names
// the address this process's libusb gave the unit.

#include "driver/DeviceHandle.h"
#include "driver/ErrorCodes.h"
#include "driver/InterfaceRegistry.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: unit-open-probe sim|libusb\n");
    return 2;
  }
  std::vector<std::unique_ptr<Kelo::Driver::DeviceHandle>> held;
  std::string command;
  while (std::getline(std::cin, command)) {
    if (command == "open") {
      std::string path;
      Kelo::Driver::InterfaceRegistry registry;
      for (const auto& interface : registry.present(Kelo::Driver::eInterfaceClass::eKeloIap))
        if (interface.transport == argv[1])
          path = interface.path;
      uint32_t error = Kelo::Driver::kErrorFileNotFound;
      auto handle = path.empty() ? nullptr : Kelo::Driver::DeviceHandle::open(path, error);
      if (handle)
        held.push_back(std::move(handle));
      std::printf("%u\n", error);
    } else if (command == "close") {
      held.clear();
      std::printf("closed\n");
    }
    std::fflush(stdout);
  }
  return 0;
}
