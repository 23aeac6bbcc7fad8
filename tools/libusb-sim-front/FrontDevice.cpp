/*
 * Holds a simulated unit's instance name, descriptor bytes, address and port as taken from its bus
 * entry, reads vendor, product and class from the device descriptor, and deletes itself when its
 * last reference goes.
 */
#include "tools/libusb-sim-front/FrontObjects.h"

namespace Kelo::SimFront {

Device::Device(Context& context, const Driver::tTransportDeviceEntry& entry, uint8_t address, uint8_t port)
    : m_context(context), m_instance(entry.instance), m_deviceDescriptor(entry.deviceDescriptor),
      m_configuration(entry.configurationDescriptor), m_address(address), m_port(port)
{
}

uint16_t Device::vendorId() const
{
  return static_cast<uint16_t>(m_deviceDescriptor[8] | m_deviceDescriptor[9] << 8);
}

uint16_t Device::productId() const
{
  return static_cast<uint16_t>(m_deviceDescriptor[10] | m_deviceDescriptor[11] << 8);
}

uint8_t Device::deviceClass() const
{
  return m_deviceDescriptor[4];
}

void Device::unref()
{
  // fetch_sub returns the previous count, so only the call that takes it from 1 to 0 deletes.
  if (m_references.fetch_sub(1) == 1)
    delete static_cast<libusb_device*>(this);
}

} // namespace Kelo::SimFront
