#include "facet/clipboard/UriList.h"

#include "facet/clipboard/FileListClipBoardFormat.h"
#include "orbis/AsciiText.h"

namespace Kelo::Facet::DETAIL {

namespace {
bool isUnreserved(unsigned char c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

int hexValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

constexpr std::string_view kFileScheme = "file://";

// The scheme compares without regard to case.
bool hasFileScheme(std::string_view uri)
{
  return Orbis::equalIgnoringAsciiCase(uri.substr(0, kFileScheme.size()), kFileScheme);
}
} // namespace

std::string percentEncodePath(std::string_view path)
{
  static const char digits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(path.size());
  for (const char character : path) {
    const auto c = static_cast<unsigned char>(character);
    if (isUnreserved(c) || c == '/') {
      encoded.push_back(character);
    } else {
      encoded.push_back('%');
      // Uses upper-case hex digits: a space (0x20) becomes "%20", and "é" as UTF-8 C3 A9 becomes
      // "%C3%A9".
      encoded.push_back(digits[c >> 4]);
      encoded.push_back(digits[c & 15]);
    }
  }
  return encoded;
}

std::optional<std::string> percentDecode(std::string_view text)
{
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded.push_back(text[i]);
      continue;
    }
    // Both hex digits must exist: for "a%2" at i = 1, i + 2 = 3 equals the size, so the text is
    // refused.
    if (i + 2 >= text.size())
      return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    // "%00" is refused, so a decoded path never holds a zero byte.
    if (high < 0 || low < 0 || (high == 0 && low == 0))
      return std::nullopt;
    decoded.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return decoded;
}

std::optional<std::string> fileUri(std::string_view path)
{
  if (path.empty() || path.front() != '/')
    return std::nullopt;
  return std::string(kFileScheme) + percentEncodePath(path);
}

std::optional<std::string> pathOfFileUri(std::string_view uri)
{
  if (!hasFileScheme(uri))
    return std::nullopt;
  std::string_view rest = uri.substr(kFileScheme.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos)
    return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost")
    return std::nullopt;
  // The slash is kept, so the result is an absolute path.
  rest.remove_prefix(slash);
  // A query or fragment has no meaning for a local file.
  if (rest.find_first_of("?#") != std::string_view::npos)
    return std::nullopt;
  return percentDecode(rest);
}

std::string formatUriList(const std::vector<std::string>& paths)
{
  std::string list;
  for (const std::string& path : paths)
    if (const auto uri = fileUri(path))
      list += *uri + "\r\n";
  return list;
}

bool parseUriList(std::string_view text, std::vector<std::string>& paths)
{
  paths.clear();
  if (text.size() > kMaximumUriListBytes)
    return false;
  std::vector<std::string> found;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(start, end - start);
    // start moves past the newline, so a last line without one ends the loop once start reaches
    // text.size().
    start = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    // Some programs end the list with a zero byte.
    while (!line.empty() && line.back() == '\0')
      line.remove_suffix(1);
    if (line.empty() || line.front() == '#')
      continue;
    // Lines of other schemes are passed over without failing the list.
    if (!hasFileScheme(line))
      continue;
    const auto path = pathOfFileUri(line);
    if (!path)
      return false;
    // The limit is checked before adding, so at most kMaximumPaths paths are accepted.
    if (found.size() >= FileListClipBoardFormat::kMaximumPaths)
      return false;
    found.push_back(*path);
  }
  if (found.empty())
    return false;
  paths = std::move(found);
  return true;
}

} // namespace Kelo::Facet::DETAIL
