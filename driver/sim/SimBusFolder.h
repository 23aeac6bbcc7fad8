#pragma once
// The folder of the sim bus and the checks that keep it private to its user.

#include <filesystem>
#include <string>
#include <string_view>

namespace Kelo::Driver::SimBus {

// $KELO_USB_SIM_DIR, else $XDG_RUNTIME_DIR/kelo-usb-sim, else /tmp/kelo-usb-sim-<uid>.
std::filesystem::path folder();

// Makes sure the folder is usable: created with mode 0700 when missing and `create` is set (its
// parent must exist), then a real folder (not a link), owned by this user, closed to others.
// False with a reason otherwise.
bool prepare(const std::filesystem::path& folder, bool create, std::string& reason);

// A device id that may name a socket on the bus: 1-64 characters of [a-z0-9._-], not starting
// with '.' (hidden names are sockets still being set up).
bool isDeviceName(std::string_view name);

// A device's socket name: "<serial>.<tag>-<plug>.<port path>", where serial and tag hold no '.'
// (the port path comes last because it holds '.' itself). The port path of such a name; empty
// for a name without one.
std::string portPathOfDeviceName(std::string_view name);

// True when the process at the other end of a connected Unix-domain socket runs as this user.
bool peerIsSameUser(int socket);

// Connects to a device socket of the bus, waiting at most a second; -1 with a Windows error code
// (2 absent or refused, 5 another user's, or closed to this user unless `enumerating`) on
// failure. Enumerating is what the bus does to learn a device's descriptors, not an open.
int connectDevice(const std::filesystem::path& folder, std::string_view name, uint32_t& error,
                  bool enumerating = false);

} // namespace Kelo::Driver::SimBus
