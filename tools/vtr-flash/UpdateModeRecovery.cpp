#include "tools/vtr-flash/UpdateModeRecovery.h"

#include "bridge2/USBControlRequest.h"

namespace Kelo::Flash {

namespace {
constexpr uint8_t kClassInterfaceOut = 0x21; // host to device, class request, interface recipient
constexpr uint8_t kDfuClrStatus = 4;
} // namespace

bool clearErrorState(Bridge2::DFUDevice& device)
{
  Bridge2::DFUStatus status;
  if (!device.isOpen() || device.protocol() != 2 || !device.getStatus(status))
    return false;
  if (status.bState != Bridge2::eDfuError)
    return true;
  // The driver has no request code for it: a plain class request to the DFU interface, whose
  // number the DFU information carries.
  Bridge2::USBControlRequest request;
  request.bmRequestType = kClassInterfaceOut;
  request.bRequest = kDfuClrStatus;
  request.wIndex = device.extraAttribute();
  return device.controlTransfer(request) == 0 && device.getStatus(status) && status.bState == Bridge2::eDfuIdle;
}

} // namespace Kelo::Flash
