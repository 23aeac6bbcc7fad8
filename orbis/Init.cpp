/*
 * Holds the library's state in one function-local static. Init_Orbis fills it: name, system
 * information, file types, device notifications, then the volume list and its listener. Exit_Orbis
 * undoes this in reverse order. The accessors read the same state, and the volume list is non-null
 * only between the two calls.
 */
#include "orbis/Init.h"

#include "orbis/Assertion.h"
#include "orbis/DeviceNotifications.h"
#include "orbis/Diagnostics.h"
#include "orbis/SystemInfo.h"

#include <memory>

namespace Kelo::Orbis {

namespace {

// Refreshes the volume list whenever a volume comes or goes.
class DeviceNotificationHelper : public DeviceNotificationListener {
public:
  explicit DeviceNotificationHelper(VolumeList& volumes) : m_volumes(volumes) {}
  // Any volume arrival or removal asks for a full rescan; the event and mount point are ignored.
  void onVolumeChange(int /*event*/, const char* /*volume*/) override { m_volumes.requestRescan(); }

private:
  VolumeList& m_volumes;
};

struct tLibraryState {
  bool initialised = false;
  bool shuttingDown = false;
  std::thread::id initialisingThread;
  std::vector<tFileTypeDescription> fileTypes;
  std::unique_ptr<VolumeList> volumes;
  std::unique_ptr<DeviceNotificationHelper> helper;
};

tLibraryState& state()
{
  static tLibraryState library;
  return library;
}

} // namespace

bool Init_Orbis(const char* applicationName)
{
  tLibraryState& library = state();
  // A second call without Exit_Orbis ends the process.
  if (library.initialised)
    assertionFailed("orbis\\src\\Common\\Init_Orbis", 65, nullptr);
  setApplicationName(applicationName);
  library.shuttingDown = false;

  tSystemInfo info;
  DETAIL::collectSystemInfo(info); // what could not be read keeps its default
  DETAIL::storeSystemInfo(info);

  library.fileTypes = {{"All Files", "*"},
                       {"WAV Files", "*.wav;*.WAV"},
                       {"MIDI Files", "*.mid;*.midi;*.MID;*.MIDI"},
                       {"Executable Files", "*.AppImage;*.run;*.sh"}};

  // Must come before the listener is added, because addDeviceNotificationListener drops listeners
  // while notifications are stopped.
  if (!startDeviceNotifications())
    assertionFailed(__FILE__, __LINE__, "cannot start the device notifications");

  // The first scan runs on the list's worker like every later one.
  library.volumes = std::make_unique<VolumeList>();
  library.volumes->requestRescan();
  // The helper keeps a reference to the list, so the list must outlive it.
  library.helper = std::make_unique<DeviceNotificationHelper>(*library.volumes);
  addDeviceNotificationListener(library.helper.get());

  library.initialisingThread = std::this_thread::get_id();
  library.initialised = true;
  return true;
}

void Exit_Orbis()
{
  tLibraryState& library = state();
  if (!library.initialised)
    return;
  // Removed before the helper is destroyed so no broadcast can reach a freed listener.
  removeDeviceNotificationListener(library.helper.get());
  library.helper.reset();
  // Reset after the helper, which refers to it.
  library.volumes.reset();
  library.fileTypes.clear();
  // Stopped last; listeners removed while stopped are still erased.
  stopDeviceNotifications();
  library.shuttingDown = true;
  library.initialisingThread = {};
  library.initialised = false;
}

bool initialised()
{
  return state().initialised;
}

bool shuttingDown()
{
  return state().shuttingDown;
}

std::thread::id initialisingThread()
{
  return state().initialisingThread;
}

VolumeList* volumeList()
{
  return state().volumes.get();
}

const std::vector<tFileTypeDescription>& fileTypeDescriptions()
{
  return state().fileTypes;
}

} // namespace Kelo::Orbis
