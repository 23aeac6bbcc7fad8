/*
 * Holds the process-wide list of transports, finds a transport from the prefix of an instance
 * string, and gives ITransport a default watch over its transport-wide notification descriptor.
 */
#include "driver/DevicePath.h"
#include "driver/ITransport.h"
#include "driver/sim/SimTransport.h"
#if KELO_WITH_LIBUSB
#include "driver/libusb/LibusbTransport.h"
#endif

namespace Kelo::Driver {

const std::vector<std::shared_ptr<ITransport>>& transports()
{
  // Built once, on first call, and shared by every caller. The simulated transport is always
  // first; the libusb one exists only when KELO_WITH_LIBUSB is set.
  static const std::vector<std::shared_ptr<ITransport>> all
  {
    std::make_shared<SimTransport>(),
#if KELO_WITH_LIBUSB
        std::make_shared<LibusbTransport>(),
#endif
  };
  return all;
}

std::shared_ptr<ITransport> transportForInstance(std::string_view instance)
{
  // An instance must contain a dot; the text before the first dot names the transport, so "sim.3"
  // selects the transport named "sim".
  const size_t dot = instance.find('.');
  if (dot == std::string_view::npos)
    return nullptr;
  for (const auto& transport : transports())
    if (instance.substr(0, dot) == transport->name())
      return transport;
  return nullptr;
}

tDeviceLocation locateDevice(std::string_view devicePath)
{
  const auto parts = parseDevicePath(devicePath);
  if (!parts)
    return {};
  const auto transport = transportForInstance(parts->instance);
  // An unparsable path or an unknown transport yields a default-constructed location.
  return transport ? transport->locate(parts->instance) : tDeviceLocation{};
}

} // namespace Kelo::Driver

namespace Kelo::Driver {

namespace {

// The transport-wide descriptor, shared by every watcher that asks for it.
class SharedWatch : public ITransportWatch {
public:
  // The descriptor is read once, at construction; later calls to fd() return that same value.
  explicit SharedWatch(ITransport& transport) : m_transport(transport), m_fd(transport.notificationFd()) {}
  int fd() const override { return m_fd; }
  void drain() override { m_transport.drainNotifications(); }

private:
  ITransport& m_transport;
  const int m_fd;
};

} // namespace

// Returns null when the transport's descriptor is negative, so InterfaceRegistry leaves that
// transport unwatched.
std::unique_ptr<ITransportWatch> ITransport::openWatch()
{
  auto watch = std::make_unique<SharedWatch>(*this);
  if (watch->fd() < 0)
    return nullptr;
  return watch;
}

} // namespace Kelo::Driver
