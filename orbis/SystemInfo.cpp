/*
 * Holds one process-wide tSystemInfo in a function-local static that storeSystemInfo overwrites
 * and systemInfo reads. Until the first store, readers see the struct's defaults. The other
 * functions are pure helpers that turn a locale name, a processor vendor id and a kernel release
 * text into values for that record. Neither accessor takes a lock.
 */
#include "orbis/SystemInfo.h"

#include <array>
#include <charconv>

namespace Kelo::Orbis {

namespace {
tSystemInfo& stored()
{
  static tSystemInfo info;
  return info;
}
} // namespace

const tSystemInfo& systemInfo()
{
  return stored();
}

void DETAIL::storeSystemInfo(const tSystemInfo& info)
{
  stored() = info;
}

eLanguage languageForLocale(std::string_view locale)
{
  // The language is the text before the first '_', '.' or '@', so "it_IT.UTF-8" gives "it" and
  // "C.UTF-8" gives "C". When none of these appear, find_first_of returns npos and substr keeps
  // the whole name.
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  struct tEntry {
    std::string_view code;
    eLanguage language;
  };
  static constexpr std::array<tEntry, 6> kLanguages{
      {{"en", eEnglish}, {"fr", eFrench}, {"de", eGerman}, {"ja", eJapanese}, {"es", eSpanish}, {"it", eItalian}}};
  // The C and POSIX locales are the untranslated, English ones.
  if (language.empty() || language == "C" || language == "POSIX")
    return eEnglish;
  for (const tEntry& entry : kLanguages)
    if (entry.code == language)
      return entry.language;
  // Any other code has no entry and ends here, for example "pt" or an upper-case "EN".
  return eOtherLanguage;
}

std::string processorVendorText(std::string_view vendorId)
{
  for (std::string_view known : {"GenuineIntel", "AuthenticAMD", "CyrixInstead", "GenuineTMx86", "VirtualApple"})
    if (vendorId == known)
      return std::string(known);
  return "<Unkown>";
}

void parseOsRelease(std::string_view release, uint32_t& major, uint32_t& minor, uint32_t& build)
{
  uint32_t* parts[] = {&major, &minor, &build};
  for (uint32_t* part : parts)
    *part = 0;
  for (uint32_t* part : parts) {
    // from_chars reads only the leading digits, and on no digits or overflow it reports an error,
    // so the part becomes 0. Example "6.1.0-18-amd64": the parts are 6, then 1, then 0, and the
    // loop stops at '-'.
    const auto [end, error] = std::from_chars(release.data(), release.data() + release.size(), *part);
    if (error != std::errc())
      *part = 0;
    release.remove_prefix(static_cast<size_t>(end - release.data()));
    // Each part ends at the next non-digit; only a dot leads on to the next part.
    if (release.empty() || release.front() != '.')
      break;
    release.remove_prefix(1);
  }
}

} // namespace Kelo::Orbis
