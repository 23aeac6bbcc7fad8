#pragma once
// The platform half of USBDeviceFactory: lists interfaces through the driver, probes candidates,
// and follows interface broadcasts of its class as a device notification listener.

#include "bridge2/InterfaceKeys.h"
#include "bridge2/USBDeviceFactory.h"
#include "driver/VendorIds.h"
#include "orbis/DeviceNotifications.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Bridge2 {

// A filter for this product id also accepts the id one above it.
inline constexpr uint16_t kEqualProductIdPair = Driver::kVantor49ProductId;

// Whether a filter's product id (0: any) accepts a device's.
bool acceptsProductId(uint16_t wanted, uint16_t found);

class USBDeviceFactory::OSImpl : public Orbis::DeviceNotificationListener {
public:
  explicit OSImpl(USBDeviceFactory& owner);
  ~OSImpl() override;
  OSImpl(const OSImpl&) = delete;
  OSImpl& operator=(const OSImpl&) = delete;

  bool enumerate(const USBDeviceFilter& filter, bool watch);
  void stop();

  // Arrival: probes the path and reports it when it matches (again, if it was reported before).
  void examinePath(std::string_view path);
  // Removal: reports a path that had matched and forgets any path that was examined.
  void removePath(std::string_view path);

  void onDeviceInterfaceChange(int event, const Orbis::tDeviceInterfaceBroadcast* record) override;

  const std::vector<std::string>& refusedPaths() const { return m_refused; }

private:
  bool matches(std::string_view path);

  USBDeviceFactory& m_owner;
  USBDeviceFilter m_filter;
  std::optional<GUID> m_guid; // unset when the key names no class
  bool m_checkIds = false;
  bool m_watching = false;
  std::map<std::string, bool> m_paths; // lower-case path -> matched the filter
  std::vector<std::string> m_refused;  // paths whose open was refused with access denied
};

} // namespace Kelo::Bridge2
