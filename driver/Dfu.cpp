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
