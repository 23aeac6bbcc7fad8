#include "app/UpdaterAppInfo.h"

#include "app/IUpdateSession.h"
#include "app/VTRUpdaterUpgradeLogic.h"
#include "app/VersionResource.h"

#include <boost/bind/bind.hpp>

namespace Kelo {

namespace {
void ignoreWindowCreated(Facet::WindowBase*) {}
} // namespace

UpdaterAppInfo::UpdaterAppInfo(VTRUpdaterUpgradeLogic& logic)
{
  using namespace boost::placeholders;
  // The version resource of the module that holds this code, not of whatever loaded it.
  static const char kAnchor = 0;
  if (auto fileVersion = readVersionString(Orbis::moduleOfAddress(&kAnchor), "FileVersion"))
    version = *fileVersion;
  windowTitle = appName;

  scan = boost::bind(&VTRUpdaterUpgradeLogic::scanForDevice, &logic);
  rebootIntoUpdateMode = boost::bind(&VTRUpdaterUpgradeLogic::rebootIntoUpdateMode, &logic);
  reopenInUpdateMode = boost::bind(&VTRUpdaterUpgradeLogic::reopenInUpdateMode, &logic);
  startUpdate = boost::bind(&VTRUpdaterUpgradeLogic::startUpdate, &logic, _1);
  // A unit found in update mode that already runs the updater's release is sent back to its
  // firmware once its identity is read, so it does not stay a bootloader behind "up to date".
  getDeviceInfo = [&logic](Bridge2::USBDeviceInfo& info, std::string& installed, std::string& updater,
                           bool& updateAvailable) {
    logic.getDeviceInfo(info, installed, updater, updateAvailable);
    if (!updateAvailable)
      logic.leaveUpdateModeWhenUpToDate();
  };
  isUpdateRunning = boost::bind(&VTRUpdaterUpgradeLogic::isUpdateRunning, &logic);
  windowCreated = &ignoreWindowCreated;
  stopUpdate = boost::bind(&VTRUpdaterUpgradeLogic::stopUpdate, &logic);
  accessDenied = boost::bind(&VTRUpdaterUpgradeLogic::accessDenied, &logic);
  isOpenUnit = [&logic](const std::string& path) { return logic.device().isOpen() && logic.device().path() == path; };
}

void UpdaterAppInfo::useSession(IUpdateSession& updateSession)
{
  session = &updateSession;
  isUpdateRunning = [&updateSession] { return updateSession.running(); };
  stopUpdate = [&updateSession] { updateSession.requestStop(); };
}

} // namespace Kelo
