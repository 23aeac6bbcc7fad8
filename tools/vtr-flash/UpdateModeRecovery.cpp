#include "tools/vtr-flash/UpdateModeRecovery.h"

#include "bridge2/USBControlRequest.h"
#include "driver/Dfu.h"

namespace Kelo::Flash {

namespace {
constexpr uint8_t kClassInterfaceOut = 0x21; // host to device, class request, interface recipient
using Driver::Dfu::eState;
} // namespace

bool clearErrorState(Bridge2::DFUDevice& device)
{
  Bridge2::DFUStatus status;
  if (!device.isOpen() || device.protocol() != 2 || !device.getStatus(status))
    return false;
  if (status.state() != eState::eDfuError)
    return true;
  // The driver has no request code for it: a plain class request to the DFU interface, whose
  // number the DFU information carries.
  Bridge2::USBControlRequest request;
  request.bmRequestType = kClassInterfaceOut;
  request.bRequest = static_cast<uint8_t>(Driver::Dfu::eRequest::eClrStatus);
  request.wIndex = device.extraAttribute();
  return device.controlTransfer(request) == 0 && device.getStatus(status) && status.state() == eState::eDfuIdle;
}

} // namespace Kelo::Flash
