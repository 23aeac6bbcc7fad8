#pragma once
// The texts of the updater and the upgrade logic's operations, bound to the one logic. Created by
// the application module and read by the application object and the wizard; destroyed after the
// application object, so no copy of a callable outlives the logic.

#include "bridge2/USBDeviceInfo.h"

#include <boost/function.hpp>

#include <atomic>
#include <cstdint>

#include <string>

namespace Kelo {

namespace Facet {
class WindowBase;
}

class IUpdateSession;
class VTRUpdaterUpgradeLogic;

struct UpdaterAppInfo {
  // Built with the fixed texts and callables bound to `logic`; the version comes from the
  // executable's version resource when it has one.
  explicit UpdaterAppInfo(VTRUpdaterUpgradeLogic& logic);
  // The window updates through `session`: the quit query asks about it and stops it.
  void useSession(IUpdateSession& session);

  std::string productName = "VANTOR";
  std::string productCode = "VTR";
  std::string productCode2 = "VTR"; // Kept: holds its place in the record; nothing reads it
  std::string appName = "VTR Updater";
  std::string headline = "VANTOR UPDATER";
  std::string legalNotice = "\xC2\xA9 Kelo";
  std::string version = "3.24.0";
  std::string contributors1 = "Firmware: Mara Lindqvist, Tobias Renner";
  std::string contributors2 = "Device access: Ines Okafor, Paul Marchetti";
  std::string contributors3 = "User interface: Hana Sato, Jonas Weller";
  std::string contributors4 = "Quality: Leonie Brandt, Samuel Achterberg";
  std::string contributors5;
  std::string windowTitle;
  std::string instanceKey = "VTRUpdater-6F1C2A4E-8B3D-4E59-9A7C-1D2E3F405162";

  boost::function<bool()> scan;
  boost::function<bool()> rebootIntoUpdateMode;
  boost::function<bool()> reopenInUpdateMode;
  boost::function<bool(std::atomic<int32_t>&)> startUpdate;
  boost::function<void(Bridge2::USBDeviceInfo&, std::string&, std::string&, bool&)> getDeviceInfo;
  boost::function<bool()> isUpdateRunning;
  // Kept: holds its place in the record's order of operations; bound to one that does nothing and
  // never called.
  boost::function<void(Facet::WindowBase*)> windowCreated;
  boost::function<void()> stopUpdate;
  // Whether the last scan met a unit this user may not open (Linux: no udev rule).
  boost::function<bool()> accessDenied;
  // Whether the device path names the unit the logic has open.
  boost::function<bool(const std::string&)> isOpenUnit;
  IUpdateSession* session = nullptr;
};

} // namespace Kelo
