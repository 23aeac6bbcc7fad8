/*
 * Turns a resource name from a style sheet into a file inside a skin folder. resourceNameParts
 * splits the name and refuses it when it is empty, absolute, holds a NUL byte or has an empty, "."
 * or ".." part. findSkinFile then walks the parts from the kind's folder, matching each one with
 * findPart. A match must be a regular file whose canonical path lies inside the canonical skin
 * folder. skinResourcePath only builds a path for display and touches no file.
 */
#include "trellis/SkinFolder.h"

#include "orbis/AsciiText.h"

#include <algorithm>
#include <system_error>

namespace Kelo::Trellis::DETAIL {

namespace fs = std::filesystem;

namespace {

// The folder's entry for one part: as written, else the first case-insensitive match.
std::optional<fs::path> findPart(const fs::path& folder, const std::string& part)
{
  std::error_code error;
  fs::path exact = folder / part;
  // symlink_status lets a dangling link count as present; canonical later refuses it.
  if (fs::exists(fs::symlink_status(exact, error)))
    return exact;
  std::optional<std::string> best;
  fs::directory_iterator entries(folder, error);
  // An error while listing the folder ends the scan, and only the names read so far are
  // considered.
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    // Among several case variants, the byte-wise smallest wins: for "logo.png", "LOGO.png" beats
    // "Logo.png".
    if (Orbis::equalIgnoringAsciiCase(name, part) && (!best || name < *best))
      best = name;
  }
  if (!best)
    return std::nullopt;
  return folder / *best;
}

// Compares whole path components, so /skins/ab does not lie inside /skins/a. An empty component of
// the folder path is skipped.
bool isInside(const fs::path& path, const fs::path& folder)
{
  auto pathPart = path.begin();
  for (const fs::path& folderPart : folder) {
    if (folderPart.empty())
      continue; // a trailing separator
    if (pathPart == path.end() || *pathPart != folderPart)
      return false;
    ++pathPart;
  }
  return true;
}

} // namespace

std::optional<std::vector<std::string>> resourceNameParts(std::string_view name)
{
  if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find('\0') != std::string_view::npos)
    return std::nullopt;
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    // "img\icons/ok.png" gives img, icons and ok.png, while "a//b" yields an empty part and is
    // refused.
    const size_t end = name.find_first_of("/\\", start);
    std::string part(name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (part.empty() || part == "." || part == "..")
      return std::nullopt;
    parts.push_back(std::move(part));
    if (end == std::string_view::npos)
      return parts;
    start = end + 1;
  }
}

fs::path skinResourcePath(const fs::path& skinFolder, std::string_view kindFolder, std::string_view name)
{
  std::string portable(name);
  std::replace(portable.begin(), portable.end(), '\\', '/');
  return skinFolder / kindFolder / portable;
}

std::optional<fs::path> findSkinFile(const fs::path& skinFolder, std::string_view kindFolder, std::string_view name)
{
  const std::optional<std::vector<std::string>> parts = resourceNameParts(name);
  if (!parts)
    return std::nullopt;
  fs::path current = skinFolder / kindFolder;
  for (const std::string& part : *parts) {
    std::optional<fs::path> next = findPart(current, part);
    if (!next)
      return std::nullopt;
    current = std::move(*next);
  }
  std::error_code error;
  if (!fs::is_regular_file(current, error))
    return std::nullopt;
  // Symbolic links may point anywhere; the resolved file must still lie in the skin folder.
  const fs::path realFile = fs::canonical(current, error);
  if (error)
    return std::nullopt;
  const fs::path realSkin = fs::canonical(skinFolder, error);
  if (error || !isInside(realFile, realSkin))
    return std::nullopt;
  return realFile;
}

} // namespace Kelo::Trellis::DETAIL
