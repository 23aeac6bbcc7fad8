#pragma once
// File lists as other desktop programs exchange them: "text/uri-list", one file:// URI per line,
// lines ended by CR LF, "#" lines being comments. Paths are percent-encoded byte by byte (UTF-8),
// leaving only unreserved characters and "/" as they are.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Facet::DETAIL {

// A list longer than this is refused unread.
constexpr size_t kMaximumUriListBytes = 16u << 20;

std::string percentEncodePath(std::string_view path);
// None for a "%" not followed by two hexadecimal digits, or an escape of a zero byte.
std::optional<std::string> percentDecode(std::string_view text);

// The URI of an absolute path; none for a relative path.
std::optional<std::string> fileUri(std::string_view path);
// The absolute path of a file:// URI (empty host or "localhost"); none for anything else.
std::optional<std::string> pathOfFileUri(std::string_view uri);

std::string formatUriList(const std::vector<std::string>& paths);
// The paths of the list's file:// URIs; URIs of other schemes are passed over. False, with no
// paths, when the list is too long, holds a malformed file:// URI, or names no file at all.
bool parseUriList(std::string_view text, std::vector<std::string>& paths);

} // namespace Kelo::Facet::DETAIL
