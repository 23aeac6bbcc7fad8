#include "app/UnitWatch.h"

#include "app/VTRUpdaterUpgradeLogic.h"
#include "orbis/DeviceNotifications.h"

namespace Kelo {

bool UnitWatch::start(Handler arrived, Handler removed)
{
  const Bridge2::USBDeviceFilter* family = VTRUpdaterUpgradeLogic::familyFilter();
  if (!family || !Orbis::deviceNotificationsStarted())
    return false;
  m_arrived = std::move(arrived);
  m_removed = std::move(removed);
  m_factory.setCallbacks(
      [this](const Bridge2::USBDeviceOSHandle& handle, const Bridge2::USBDeviceFilter&) {
        if (!m_listing && m_arrived)
          m_arrived(handle.path());
      },
      [this](const Bridge2::USBDeviceOSHandle& handle, const Bridge2::USBDeviceFilter&) {
        if (m_removed)
          m_removed(handle.path());
      });
  Bridge2::USBDeviceFilter filter = *family;
  filter.productId = 0; // every device of the maker on that class
  // The listing reports the units present now: the caller has scanned for those already.
  m_listing = true;
  const bool watching = m_factory.enumerate(filter, true);
  m_listing = false;
  return watching;
}

} // namespace Kelo
