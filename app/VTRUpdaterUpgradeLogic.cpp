#include "app/VTRUpdaterUpgradeLogic.h"

#include "app/Payload.h"
#include "app/RevisionText.h"
#include "bridge2/DeviceCatalog.h"
#include "bridge2/DeviceIdentity.h"
#include "bridge2/USBDeviceFactory.h"
#include "bridge2/VantorFamily.h"
#include "driver/Dfu.h"
#include "driver/ITransport.h"
#include "orbis/Clock.h"
#include "orbis/Diagnostics.h"
#include "orbis/MappedPages.h"

#include <boost/chrono.hpp>

namespace Kelo {

using namespace std::chrono_literals;

namespace {
const boost::chrono::milliseconds kJoinWait(500);
} // namespace

// The kind-3 filter of the 49-key model's catalogue entry: the family's DFU interface class.
const Bridge2::USBDeviceFilter* VTRUpdaterUpgradeLogic::familyFilter()
{
  for (const auto& entry : Bridge2::deviceCatalog()) {
    if (entry.productId != Bridge2::kFamilyBaseProductId)
      continue;
    for (const Bridge2::USBDeviceFilter* filter : entry.filters)
      if (filter->kind == Bridge2::eFilterKindDfu)
        return filter;
  }
  return nullptr;
}

VTRUpdaterUpgradeLogic::VTRUpdaterUpgradeLogic() : m_payloadSource(&locatePayload), m_payloadFromExecutable(true) {}

void VTRUpdaterUpgradeLogic::setPayloadSource(PayloadSource source)
{
  m_payloadSource = std::move(source);
  m_payloadFromExecutable = false;
}

VTRUpdaterUpgradeLogic::~VTRUpdaterUpgradeLogic()
{
  // The worker uses the device and the caller's cell: end it before either goes away. A thread
  // library error here must not escape a destructor; the worker has been told to stop anyway.
  try {
    stopWorker();
  } catch (const std::exception&) {
    if (m_worker.joinable())
      m_worker.detach();
  }
}

void VTRUpdaterUpgradeLogic::stopWorker()
{
  if (!m_worker.joinable())
    return;
  // Twice: nothing may outlive the logic, not even the unit's check of a complete image.
  requestStop();
  requestStop();
  m_worker.join();
}

void VTRUpdaterUpgradeLogic::requestStop()
{
  m_stopRequested = true;
  if (!m_manifesting || ++m_stopRequests > 1)
    m_device.requestStop();
  // The hold is the worker's only interruption point: the interruption waits there.
  if (m_worker.joinable())
    m_worker.interrupt();
}

void VTRUpdaterUpgradeLogic::clearStopRequest()
{
  m_stopRequested = false;
  m_stopRequests = 0;
  m_device.clearStopRequest();
}

bool VTRUpdaterUpgradeLogic::isFamilyProductId(uint16_t productId)
{
  return Bridge2::modelKeys(productId) != 0 &&
         (productId == Bridge2::runTimeProductId(productId) || productId == Bridge2::dfuModeProductId(productId));
}

bool VTRUpdaterUpgradeLogic::scanForDevice()
{
  m_accessDenied = false;
  const Bridge2::USBDeviceFilter* family = familyFilter();
  if (family) {
    Bridge2::USBDeviceFactory factory;
    factory.setCallbacks([this](const auto& handle, const auto& filter) { onDeviceFound(handle, filter); }, nullptr);
    Bridge2::USBDeviceFilter filter = *family;
    filter.productId = 0; // every device of the maker on that class
    factory.enumerate(filter, false);
    // The path names the unit without opening it.
    for (const auto& path : factory.refusedPaths()) {
      Bridge2::USBDeviceInfo info;
      if (Bridge2::parseDevicePath(path, info) && isFamilyProductId(info.productId))
        m_accessDenied = true;
    }
    factory.stop();
  }
  return m_device.isOpen();
}

void VTRUpdaterUpgradeLogic::onDeviceFound(const Bridge2::USBDeviceOSHandle& handle,
                                           const Bridge2::USBDeviceFilter& filter)
{
  // The port is known without opening the unit, so other units are left alone (another session
  // of this process may be updating them).
  if (!m_preferredPortPath.empty() && Driver::locateDevice(handle.path()).portPath != m_preferredPortPath)
    return;
  // The serial number is a string descriptor: read strings only when a unit was asked for.
  const bool preferred = !m_preferredSerialNumber.empty();
  Bridge2::USBDeviceInfo info;
  if (!Bridge2::readDeviceInfo(handle.path(), filter.kind, info, preferred))
    return;
  if (preferred && info.serialNumber != m_preferredSerialNumber)
    return;
  // With several units connected, the one reported last is the one the logic works with.
  if (isFamilyProductId(info.productId))
    m_device.openForDFU(handle);
}

void VTRUpdaterUpgradeLogic::getDeviceInfo(Bridge2::USBDeviceInfo& info, std::string& installed, std::string& updater,
                                           bool& updateAvailable)
{
  updater = revisionText(updaterFirmwareRevision);
  if (m_device.isOpen()) {
    info = m_device.info();
    installed = revisionText(info.revision);
    updateAvailable = info.revision < updaterFirmwareRevision;
  } else {
    info.revision = 0;
    updateAvailable = false;
  }
}

VTRUpdaterUpgradeLogic::tUnitState VTRUpdaterUpgradeLogic::unitState() const
{
  tUnitState state;
  state.updater = revisionText(updaterFirmwareRevision);
  if (m_device.isOpen()) {
    state.info = m_device.info();
    state.installed = revisionText(state.info.revision);
    state.updateAvailable = state.info.revision < updaterFirmwareRevision;
  }
  return state;
}

bool VTRUpdaterUpgradeLogic::leaveUpdateModeWhenUpToDate()
{
  if (!m_device.isOpen() || m_device.protocol() != Driver::Dfu::kProtocolDfuMode ||
      m_device.info().revision < updaterFirmwareRevision)
    return false;
  Driver::Dfu::eState state{};
  if (!m_device.getState(state) || state != Driver::Dfu::eState::eDfuIdle)
    return false;
  m_device.leaveDFUMode();
  m_device.close();
  return true;
}

bool VTRUpdaterUpgradeLogic::rebootIntoUpdateMode()
{
  if (!m_device.isOpen())
    return false;
  if (m_device.protocol() == Driver::Dfu::kProtocolDfuMode)
    return true;
  if (!m_device.detach())
    return false;
  m_detachedNotFound = true;
  return reopenInUpdateMode();
}

bool VTRUpdaterUpgradeLogic::returnFromInterruptedSwitch()
{
  if (!m_detachedNotFound)
    return false;
  m_device.clearStopRequest();
  if (!m_device.reopenInDFUMode())
    return false;
  m_detachedNotFound = false;
  m_device.leaveDFUMode();
  m_device.close();
  return true;
}

bool VTRUpdaterUpgradeLogic::reopenInUpdateMode()
{
  if (m_device.isOpen() && m_device.protocol() == Driver::Dfu::kProtocolDfuMode)
    return true;
  if (!m_device.reopenInDFUMode())
    return false;
  m_detachedNotFound = false;
  return m_device.transferSize() != 0;
}

bool VTRUpdaterUpgradeLogic::startUpdate(ResultCell& result)
{
  if (!m_device.isOpen() || m_device.protocol() != Driver::Dfu::kProtocolDfuMode) {
    result = eNotInUpdateMode;
    return false;
  }
  result = eRunning;
  clearStopRequest();
  boost::thread worker([this, &result] { runUpdate(result); });
  if (m_worker.joinable())
    m_worker.detach();
  m_worker = std::move(worker);
  return true;
}

void VTRUpdaterUpgradeLogic::runUpdate(ResultCell& result)
{
  const int32_t code = transfer();
  if (code == eNotInUpdateMode) {
    result = code;
    return;
  }
  // The hold is the worker's only interruption point: stopUpdate ends it without a result.
  Orbis::Clock::interruptibleSleepFor(10s);
  result = code;
}

int32_t VTRUpdaterUpgradeLogic::transfer()
{
  m_lastFailure = {};
  if (!m_device.isOpen() || m_device.protocol() != Driver::Dfu::kProtocolDfuMode)
    return eNotInUpdateMode;
  int32_t code = ePayloadMissing;
  if (const auto payload = m_payloadSource ? m_payloadSource() : std::nullopt) {
    Bridge2::DFUStatus status;
    const uint64_t total = payload->size;
    uint64_t sent = 0;
    // The executable's own payload is a file mapping: pages already sent can go, so the
    // process never holds the whole image in memory.
    const bool releasePages = m_payloadFromExecutable;
    const uint8_t* const image = payload->data;
    m_device.setSentBytesHandler([this, releasePages, image, total, &sent](const uint8_t* begin, size_t length) {
      // Everything sent so far, not only this stretch: the kernel maps pages around each fault,
      // some of them behind it in stretches released already, and those would stay.
      if (releasePages)
        Orbis::releaseMappedPages(image, size_t(begin - image) + length);
      // The device forgets a stop asked for before its download began: ask again.
      if (m_stopRequested)
        m_device.requestStop();
      sent += length;
      // sent == total is kept for the end of a download without error: the whole image is sent
      // before the unit has checked it. Here it ends the data phase.
      if (m_progressHandler && sent < total)
        m_progressHandler(sent, total);
      if (sent == total && m_dataPhaseHandler)
        m_dataPhaseHandler(true, total);
    });
    m_device.setManifestationHandler([this](std::chrono::milliseconds bound) {
      m_manifesting = true;
      if (m_restartWaitHandler)
        m_restartWaitHandler(bound);
    });
    // A unit that an interrupted update left mid-download or in dfuERROR refuses the first
    // block: bring it to dfuIDLE first.
    Driver::Dfu::eState state{};
    const bool recovered = !m_stopRequested && m_device.recoverToIdle(state);
    const bool begin = recovered && !m_stopRequested;
    if (begin && m_dataPhaseHandler)
      m_dataPhaseHandler(false, total);
    const bool downloaded = begin && m_device.download(payload->data, payload->size, status);
    m_lastFailure =
        downloaded || m_stopRequested ? Bridge2::tDownloadFailure{}
        : recovered
            ? m_device.lastDownloadFailure()
            : Bridge2::tDownloadFailure{.step = Bridge2::tDownloadFailure::eStart, .statusKnown = true, .state = state};
    // The window keeps its short message; the detail goes to the debug output.
    if (m_lastFailure.step != Bridge2::tDownloadFailure::eNone)
      Orbis::trace("+Kelo.Update", "transfer failed " + Bridge2::describeDownloadFailure(m_lastFailure));
    m_device.setSentBytesHandler(nullptr);
    m_device.setManifestationHandler(nullptr);
    m_manifesting = false;
    if (downloaded) {
      if (m_progressHandler)
        m_progressHandler(total, total);
      code = eTransferred;
    } else {
      m_device.abort();
      code = eDownloadFailed;
    }
  }
  m_device.leaveDFUMode();
  m_device.close();
  return code;
}

bool VTRUpdaterUpgradeLogic::isUpdateRunning()
{
  if (!m_worker.joinable())
    return false;
  return !m_worker.try_join_for(kJoinWait);
}

void VTRUpdaterUpgradeLogic::stopUpdate()
{
  if (m_worker.joinable() && m_worker.try_join_for(kJoinWait))
    return;
  m_worker.interrupt();
}

} // namespace Kelo
