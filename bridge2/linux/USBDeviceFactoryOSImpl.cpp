#include "bridge2/linux/USBDeviceFactoryOSImpl.h"

#include "bridge2/DeviceIdentity.h"
#include "bridge2/linux/DriverNotifications.h"
#include "driver/DeviceHandle.h"
#include "driver/ErrorCodes.h"

namespace Kelo::Bridge2 {

bool acceptsProductId(uint16_t wanted, uint16_t found)
{
  return wanted == 0 || wanted == found || (wanted == kEqualProductIdPair && found == kEqualProductIdPair + 1);
}

USBDeviceFactory::OSImpl::OSImpl(USBDeviceFactory& owner) : m_owner(owner) {}

USBDeviceFactory::OSImpl::~OSImpl()
{
  stop();
}

bool USBDeviceFactory::OSImpl::enumerate(const USBDeviceFilter& filter, bool watch)
{
  GUID guid;
  m_guid.reset();
  if (interfaceClassGuid(filter, guid))
    m_guid = guid;
  const std::string_view key = filter.interfaceKey.view();
  m_checkIds = isMagicInterfaceKey(key) ? (filter.vendorId != 0 || filter.productId != 0)
                                        : (filter.kind == eFilterKindGuidKey || isIdCheckingGuidKey(key));
  m_filter = filter;
  m_refused.clear();

  if (watch && !m_watching) {
    m_watching = true;
    // Pending changes go to the listeners there are before this one joins, since the listing
    // below reports the present interfaces itself.
    attachDriverNotifications();
    Orbis::addDeviceNotificationListener(this);
  }

  // The driver's list cannot fail; a key that names no class lists nothing.
  if (m_guid)
    for (const auto& path : presentInterfacePaths(*m_guid))
      examinePath(path);
  return true;
}

void USBDeviceFactory::OSImpl::stop()
{
  m_paths.clear();
  if (m_watching) {
    Orbis::removeDeviceNotificationListener(this);
    m_watching = false;
  }
}

bool USBDeviceFactory::OSImpl::matches(std::string_view path)
{
  uint32_t error = 0;
  // A device on the bus that this user may not open is no match, but worth telling about.
  const auto refused = [&] {
    if (error == Driver::kErrorAccessDenied)
      m_refused.emplace_back(path);
    return false;
  };
  if (!m_checkIds) {
    // Without ids to check, a candidate matches when it can be opened for read and write.
    return Driver::DeviceHandle::open(path, error) != nullptr || refused();
  }
  USBDeviceInfo info;
  if (!readDeviceInfo(path, m_filter.kind, info, false, &error))
    return refused();
  return (m_filter.vendorId == 0 || m_filter.vendorId == info.vendorId) &&
         acceptsProductId(m_filter.productId, info.productId);
}

void USBDeviceFactory::OSImpl::examinePath(std::string_view path)
{
  const USBDeviceOSHandle handle(path);
  m_paths[handle.path()] = false;
  if (!matches(handle.path()))
    return;
  m_paths[handle.path()] = true;
  if (m_owner.m_arrival)
    m_owner.m_arrival(handle, m_filter);
}

void USBDeviceFactory::OSImpl::removePath(std::string_view path)
{
  const USBDeviceOSHandle handle(path);
  const auto found = m_paths.find(handle.path());
  if (found == m_paths.end())
    return;
  const bool matched = found->second;
  m_paths.erase(found);
  if (matched && m_owner.m_removal)
    m_owner.m_removal(handle, m_filter);
}

void USBDeviceFactory::OSImpl::onDeviceInterfaceChange(int event, const Orbis::tDeviceInterfaceBroadcast* record)
{
  if (!record || !m_guid || record->classGuid != guidBytes(*m_guid))
    return;
  if (event == Orbis::kDeviceEventArrival)
    examinePath(record->name);
  else
    removePath(record->name);
}

} // namespace Kelo::Bridge2
