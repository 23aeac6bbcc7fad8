/*
 * Names DFU requests, states and status codes for logs, each spelled as the standard writes it. A
 * value outside its enumeration falls through the switch to "unknown". For example, a state byte
 * of 11 from a device reply, cast to eState, is logged as "unknown" rather than left without a
 * name.
 */
#include "driver/Dfu.h"

namespace Kelo::Driver::Dfu {

const char* stateName(eState state)
{
  switch (state) {
  case eState::eAppIdle: return "appIDLE";
  case eState::eAppDetach: return "appDETACH";
  case eState::eDfuIdle: return "dfuIDLE";
  case eState::eDfuDnloadSync: return "dfuDNLOAD-SYNC";
  case eState::eDfuDnbusy: return "dfuDNBUSY";
  case eState::eDfuDnloadIdle: return "dfuDNLOAD-IDLE";
  case eState::eDfuManifestSync: return "dfuMANIFEST-SYNC";
  case eState::eDfuManifest: return "dfuMANIFEST";
  case eState::eDfuManifestWaitReset: return "dfuMANIFEST-WAIT-RESET";
  case eState::eDfuUploadIdle: return "dfuUPLOAD-IDLE";
  case eState::eDfuError: return "dfuERROR";
  }
  // Reached for a byte that no state matches, as a device's reply may hold.
  return "unknown";
}

const char* statusName(eStatus status)
{
  switch (status) {
  case eStatus::eOk: return "OK";
  case eStatus::eErrTarget: return "errTARGET";
  case eStatus::eErrFile: return "errFILE";
  case eStatus::eErrWrite: return "errWRITE";
  case eStatus::eErrErase: return "errERASE";
  case eStatus::eErrCheckErased: return "errCHECK_ERASED";
  case eStatus::eErrProg: return "errPROG";
  case eStatus::eErrVerify: return "errVERIFY";
  case eStatus::eErrAddress: return "errADDRESS";
  case eStatus::eErrNotDone: return "errNOTDONE";
  case eStatus::eErrFirmware: return "errFIRMWARE";
  case eStatus::eErrVendor: return "errVENDOR";
  case eStatus::eErrUsbr: return "errUSBR";
  case eStatus::eErrPor: return "errPOR";
  case eStatus::eErrUnknown: return "errUNKNOWN";
  case eStatus::eErrStalledPkt: return "errSTALLEDPKT";
  }
  // Reached for status bytes above 0x0F.
  return "unknown";
}

const char* requestName(eRequest request)
{
  switch (request) {
  case eRequest::eDetach: return "DETACH";
  case eRequest::eDnload: return "DNLOAD";
  case eRequest::eUpload: return "UPLOAD";
  case eRequest::eGetStatus: return "GETSTATUS";
  case eRequest::eClrStatus: return "CLRSTATUS";
  case eRequest::eGetState: return "GETSTATE";
  case eRequest::eAbort: return "ABORT";
  }
  return "unknown";
}

} // namespace Kelo::Driver::Dfu
