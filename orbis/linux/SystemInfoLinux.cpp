// System facts from uname, the locale variables, sysconf and the processor's identification.

#include "orbis/SystemInfo.h"

#include <cpuid.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace Kelo::Orbis::DETAIL {

namespace {

// The first variable with a non-empty value wins, so LC_ALL overrides the category variable, which
// overrides LANG. If all are unset or empty, the result is an empty string.
std::string localeOf(std::initializer_list<const char*> variables)
{
  for (const char* variable : variables) {
    const char* value = std::getenv(variable);
    if (value && *value)
      return value;
  }
  return {};
}

void readProcessor(tSystemInfo& info)
{
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Leaf 0 returns the vendor text in ebx, edx, ecx, which is the copy order below. If cpuid is
  // unavailable, the processor fields stay as they were.
  if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx))
    return;
  char vendor[12];
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  // The 12 bytes have no terminator, so the length is given explicitly.
  info.processorVendor = processorVendorText(std::string_view(vendor, sizeof vendor));
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
    return;
  // Takes only the base 4-bit fields of leaf 1's eax: stepping in bits 0-3, model in 4-7 and
  // family in 8-11.
  info.processorFamily = (eax >> 8) & 0xF;
  info.processorModel = (eax >> 4) & 0xF;
  info.processorStepping = eax & 0xF;
}

} // namespace

bool collectSystemInfo(tSystemInfo& info)
{
  info.uiLanguage = languageForLocale(localeOf({"LC_ALL", "LC_MESSAGES", "LANG"}));
  info.localeLanguage = languageForLocale(localeOf({"LC_ALL", "LC_CTYPE", "LANG"}));
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 on failure, and a count of at least 1 is kept.
  info.processorCount = processors > 0 ? static_cast<uint32_t>(processors) : 1;
  info.elevated = geteuid() == 0;
  readProcessor(info);

  utsname names{};
  // On failure the fields filled above stay set, but the call reports false.
  if (uname(&names) != 0)
    return false;
  parseOsRelease(names.release, info.osMajor, info.osMinor, info.osBuild);
  // A 32-bit build on a 64-bit kernel is the counterpart of a process under WOW64.
  const bool kernel64 = std::strcmp(names.machine, "x86_64") == 0 || std::strcmp(names.machine, "aarch64") == 0;
  // The value is 3 only for a build with 4-byte pointers on an x86_64 or aarch64 kernel; otherwise
  // it is 2.
  info.osFamily = (sizeof(void*) == 4 && kernel64) ? 3 : 2;
  return true;
}

} // namespace Kelo::Orbis::DETAIL
