/*
 * Implements the simulator fixture: SetUp starts a private bus and keeps a pointer to its server,
 * and the helpers plug units, look up a unit's interface in a fresh InterfaceRegistry by its
 * socket name, open handles, wait for registry notifications and count logged requests. TearDown
 * releases state in a fixed order. The free functions send device requests, including a two-step
 * descriptor read of a serial number.
 */
#include "tests/support/SimFixture.h"

#include "driver/Descriptors.h"
#include "driver/ErrorCodes.h"
#include "driver/RequestCodes.h"

#include <poll.h>

namespace Kelo::TestSupport {

using namespace Driver;

void SimFixture::SetUp()
{
  m_bus = std::make_unique<PrivateSimBus>();
  // On failure the assertion returns from SetUp with m_server still null, and gtest skips the test
  // body.
  ASSERT_TRUE(m_bus->started()) << m_bus->error();
  m_server = &m_bus->server();
}

void SimFixture::TearDown()
{
  // The simulator stops before the virtual clock it reads goes away.
  if (m_bus)
    m_bus->stopServer();
  // Order matters: the scope refers to m_clock, so it goes first; the bus goes last, removing its
  // folder and restoring the environment.
  m_server = nullptr;
  m_scope.reset();
  m_clock.reset();
  m_bus.reset();
}

void SimFixture::useVirtualTime()
{
  // The clock is built before the scope because the scope installs this clock and must not outlive
  // it.
  m_clock = std::make_unique<DeviceSim::SimulatorClock>(*m_server);
  m_scope = std::make_unique<Orbis::ScopedClock>(*m_clock);
}

size_t SimFixture::plug(const DeviceSim::UnitConfig& config)
{
  return m_server->addUnit(config);
}

DeviceSim::UnitConfig SimFixture::unit(const char* serial, uint16_t release, bool dfuMode)
{
  DeviceSim::UnitConfig config;
  config.serial = serial;
  config.release = release;
  config.startInDfuMode = dfuMode;
  return config;
}

std::optional<tDeviceInterface> SimFixture::interfaceOf(size_t unit, eInterfaceClass interfaceClass)
{
  const auto status = m_server->unitStatus(unit);
  // An unplugged unit has no interface to find.
  if (!status.plugged)
    return std::nullopt;
  // A fresh registry per call reflects the interfaces present now.
  InterfaceRegistry registry;
  for (const auto& interface : registry.present(interfaceClass))
    if (interface.instance == "sim." + status.socketName)
      return interface;
  return std::nullopt;
}

std::string SimFixture::pathOf(size_t unit, eInterfaceClass interfaceClass)
{
  const auto interface = interfaceOf(unit, interfaceClass);
  return interface ? interface->path : std::string();
}

std::unique_ptr<DeviceHandle> SimFixture::open(size_t unit, eInterfaceClass interfaceClass)
{
  const auto interface = interfaceOf(unit, interfaceClass);
  if (!interface)
    return nullptr;
  uint32_t error = 0;
  return DeviceHandle::open(interface->path, error);
}

std::vector<tInterfaceChange> SimFixture::awaitChanges(InterfaceRegistry& registry)
{
  // Waits at most 2000 ms; a timeout or a poll error gives an empty list.
  pollfd fd{registry.notificationFd(), POLLIN, 0};
  if (poll(&fd, 1, 2000) <= 0)
    return {};
  return registry.takeChanges();
}

size_t SimFixture::count(size_t unit, Dfu::eRequest request)
{
  size_t n = 0;
  for (const auto& record : m_server->requestLog(unit))
    n += record.request == request ? 1 : 0;
  return n;
}

uint32_t request(DeviceHandle& handle, uint32_t code, std::vector<uint8_t>& reply, uint32_t outputSize,
                 std::chrono::milliseconds limit)
{
  // The reply is sized to outputSize before the call and then trimmed to the bytes actually
  // returned.
  reply.assign(outputSize, 0);
  uint32_t returned = 0;
  const uint32_t error = handle.ioControl(code, nullptr, 0, reply.data(), outputSize, returned, limit);
  reply.resize(returned);
  return error;
}

std::string readSerial(DeviceHandle& handle)
{
  tDescriptorRequest device;
  // Type 1 is the 18-byte device descriptor; its byte 16 is the index of the serial-number string.
  device.type = 1;
  uint8_t descriptor[18] = {};
  uint32_t returned = 0;
  if (handle.ioControl(kRequestDescriptor, &device, sizeof device, descriptor, sizeof descriptor, returned) != 0)
    return "?";
  tDescriptorRequest string;
  // Type 3 requests that string descriptor, with language 0x0409; any failed step gives "?".
  string.type = 3;
  string.index = descriptor[16];
  string.languageId = 0x0409;
  uint8_t text[258] = {};
  if (handle.ioControl(kRequestDescriptor, &string, sizeof string, text, sizeof text, returned) != 0)
    return "?";
  return parseStringDescriptor(std::span<const uint8_t>(text, returned)).value_or("?");
}

} // namespace Kelo::TestSupport
