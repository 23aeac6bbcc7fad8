#pragma once
// The desktop portal's file chooser on the wire: the OpenFile and SaveFile calls with their
// options, the Request object a call answers with, and its Response signal.

#include "facet/filedialog/FileDialogPlatform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sd_bus_message;

namespace Kelo::Facet::DETAIL {

inline constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* kFileChooserInterface = "org.freedesktop.portal.FileChooser";
inline constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// The path the portal gives the request of a caller with this unique name (":1.42") and
// handle token: .../request/1_42/<token>. Known before the call, so the caller can listen first.
std::string portalRequestPath(const std::string& uniqueName, const std::string& token);

// Where the dialog starts, from the query's initial path: a folder, and when saving, the name
// offered and the existing file being replaced.
struct tPortalStartPlace {
  std::string currentFolder;
  std::string currentName;
  std::string currentFile;
};
tPortalStartPlace portalStartPlace(const tFileDialogQuery& query);

// Appends the arguments of OpenFile (open, folder) or SaveFile (save) to the call: the parent
// window, the title and the options. A negative errno when sd-bus refused.
int appendFileChooserArguments(sd_bus_message* call, const tFileDialogQuery& query, const std::string& parentWindow,
                               const std::string& token);

struct tPortalResponse {
  uint32_t code = 2; // 0 chosen, 1 cancelled by the user, 2 ended otherwise
  std::vector<std::string> uris;
  std::optional<tFileDialogFilter> currentFilter;
};
// Reads a Response signal's arguments; false when they are not (u, a{sv}).
bool readPortalResponse(sd_bus_message* signal, tPortalResponse& response);

} // namespace Kelo::Facet::DETAIL
