#pragma once
// Facts about the machine gathered once by Init_Orbis and read-only afterwards.

#include <cstdint>
#include <string>
#include <string_view>

namespace Kelo::Orbis {

// Language codes of the user's interface and format languages.
enum eLanguage : int {
  eEnglish = 0,
  eFrench = 1,
  eGerman = 2,
  eJapanese = 3,
  eSpanish = 4,
  eOtherLanguage = 5,
  eItalian = 6,
};

struct tSystemInfo {
  // 1: an old system; 2: a native 64-bit process; 3: a 32-bit process on a 64-bit kernel.
  int osFamily = 2;
  uint32_t osMajor = 0;
  uint32_t osMinor = 0;
  uint32_t osBuild = 0;
  eLanguage uiLanguage = eEnglish;
  eLanguage localeLanguage = eEnglish;
  uint32_t processorCount = 1;
  std::string processorVendor = "<Unkown>";
  uint32_t processorFamily = 0;
  uint32_t processorModel = 0;
  uint32_t processorStepping = 0;
  // Running with the rights of the super-user.
  bool elevated = false;
};

// The values gathered by the last Init_Orbis (defaults before it).
const tSystemInfo& systemInfo();

// The language of a POSIX locale name such as "it_IT.UTF-8".
eLanguage languageForLocale(std::string_view locale);
// "GenuineIntel", "AuthenticAMD", "CyrixInstead", "GenuineTMx86", "VirtualApple", or "<Unkown>"
// for any other 12-byte processor vendor id.
std::string processorVendorText(std::string_view vendorId);
// Major, minor and build number of a kernel release text such as "6.1.0-18-amd64"; missing
// parts are 0.
void parseOsRelease(std::string_view release, uint32_t& major, uint32_t& minor, uint32_t& build);

namespace DETAIL {
// Gathers the values into `info`; false leaves the defaults for what could not be read.
bool collectSystemInfo(tSystemInfo& info);
void storeSystemInfo(const tSystemInfo& info);
} // namespace DETAIL

} // namespace Kelo::Orbis
