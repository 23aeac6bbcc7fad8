/*
 * The portable half of the factory: keeps the callbacks and the last result, and hands
 * enumeration, watching and the refused paths to OSImpl.
 */
#include "bridge2/USBDeviceFactory.h"

#include "bridge2/linux/USBDeviceFactoryOSImpl.h"

namespace Kelo::Bridge2 {

USBDeviceFactory::USBDeviceFactory() : m_impl(std::make_unique<OSImpl>(*this)) {}

USBDeviceFactory::~USBDeviceFactory()
{
  // Stopping first ends watching before the callbacks are dropped.
  stop();
  m_arrival = nullptr;
  m_removal = nullptr;
}

void USBDeviceFactory::setCallbacks(Callback arrival, Callback removal)
{
  m_arrival = std::move(arrival);
  m_removal = std::move(removal);
}

const std::vector<std::string>& USBDeviceFactory::refusedPaths() const
{
  return m_impl->refusedPaths();
}

bool USBDeviceFactory::enumerate(const USBDeviceFilter& filter, bool watch)
{
  // Kept for enumerated(); stop() clears it.
  m_result = m_impl->enumerate(filter, watch);
  return m_result;
}

void USBDeviceFactory::stop()
{
  m_result = false;
  m_impl->stop();
}

} // namespace Kelo::Bridge2
