/*
 * Turns file type descriptions into dialog filters and derives extensions from them.
 * fileTypeExtensions parses a ';'-separated pattern string. fileTypeFilter and fileTypeFilters
 * build the labels and globs from it, recording which type each filter came from.
 * withTypeExtension adds a type's first real extension to a name that has none.
 */
#include "facet/filedialog/FileTypeFilters.h"

namespace Kelo::Facet::DETAIL {

namespace {
constexpr std::string_view kEveryName = "*";

std::string_view trimmed(std::string_view text)
{
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}
} // namespace

std::vector<std::string> fileTypeExtensions(std::string_view patterns)
{
  std::vector<std::string> extensions;
  while (!patterns.empty()) {
    const size_t end = patterns.find(';');
    const std::string_view pattern = trimmed(patterns.substr(0, end));
    // An end of npos means this was the last pattern, so the loop stops after it.
    patterns = end == std::string_view::npos ? std::string_view() : patterns.substr(end + 1);
    // Example: " *.wav;*.WAV ;*.*" gives {"wav", "WAV", "*"}. "*.*" is folded into "*", and
    // patterns such as "wav" or "*." are dropped.
    if (pattern == kEveryName || pattern == "*.*")
      extensions.emplace_back(kEveryName);
    else if (pattern.size() > 2 && pattern.starts_with("*."))
      extensions.emplace_back(pattern.substr(2));
  }
  return extensions;
}

tFileDialogFilter fileTypeFilter(const Orbis::tFileTypeDescription& type)
{
  tFileDialogFilter filter;
  std::string shown;
  for (const std::string& extension : fileTypeExtensions(type.patterns)) {
    const std::string glob = extension == kEveryName ? std::string(kEveryName) : "*." + extension;
    // Example: the name "WAV Files" with patterns "*.wav;*.WAV" gets the label "WAV Files
    // (*.wav;*.WAV)".
    shown += (shown.empty() ? "" : ";") + glob;
    filter.globs.push_back(glob);
  }
  // With no usable pattern, the label is the bare name and globs stays empty, which
  // fileTypeFilters then skips.
  filter.label = shown.empty() ? type.name : type.name + " (" + shown + ")";
  return filter;
}

std::vector<tFileDialogFilter> fileTypeFilters(const std::vector<Orbis::tFileTypeDescription>& types,
                                               std::vector<size_t>& typeOfFilter)
{
  std::vector<tFileDialogFilter> filters;
  typeOfFilter.clear();
  for (size_t index = 0; index < types.size(); ++index) {
    tFileDialogFilter filter = fileTypeFilter(types[index]);
    // A type without a usable pattern would select nothing at all.
    if (filter.globs.empty())
      continue;
    filters.push_back(std::move(filter));
    typeOfFilter.push_back(index);
  }
  return filters;
}

std::string withTypeExtension(const std::string& path, const Orbis::tFileTypeDescription& type)
{
  const size_t slash = path.rfind('/');
  const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  // Only the part after the last '/' is checked, so a dot in a folder name does not count, while
  // any dot in the name itself does. "/tmp/song" becomes "/tmp/song.wav"; "/tmp/song.mp3" is
  // unchanged.
  if (name.empty() || name.find('.') != std::string_view::npos)
    return path;
  // '*' entries are skipped, so a type whose only pattern is '*' leaves the path as it is.
  for (const std::string& extension : fileTypeExtensions(type.patterns))
    if (extension != kEveryName)
      return std::string(path).append(".").append(extension);
  return path;
}

} // namespace Kelo::Facet::DETAIL
