#pragma once
// Finding a resource file inside a skin folder. Names come from style sheets, so no name may
// reach a file outside the skin folder, and since resource names compare without regard to
// case while Linux file names do not, each part of a name falls back to a case-insensitive
// match inside its folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Trellis::DETAIL {

// The parts of a resource name split at "/" and "\", or empty when the name is refused: empty,
// absolute, holding an empty, "." or ".." part, or a NUL byte.
std::optional<std::vector<std::string>> resourceNameParts(std::string_view name);

// The path a name stands for below the kind's folder, as reports show it (separators made "/").
std::filesystem::path skinResourcePath(const std::filesystem::path& skinFolder, std::string_view kindFolder,
                                       std::string_view name);

// The regular file the name stands for: each part as written, else the first entry of its
// folder in byte order that equals it without regard to ASCII case. Empty when the name is
// refused, nothing matches, or the file (through symbolic links) lies outside the skin folder.
std::optional<std::filesystem::path> findSkinFile(const std::filesystem::path& skinFolder,
                                                  std::string_view kindFolder, std::string_view name);

} // namespace Kelo::Trellis::DETAIL
