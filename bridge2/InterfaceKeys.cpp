/*
 * Maps a filter's interface key to a class GUID: the five magic keys through a fixed table of the
 * driver's classes, any other key as GUID text.
 */
#include "bridge2/InterfaceKeys.h"

#include <array>
#include <string>

namespace Kelo::Bridge2 {

namespace {

struct tMagicKey {
  std::string_view key;
  Driver::eInterfaceClass interfaceClass;
};

// The keys are distinct, so the table's order does not change any result.
constexpr std::array kMagicKeys{
    tMagicKey{kUsbGuidMagic, Driver::eInterfaceClass::eUsbDevice},
    tMagicKey{kHidGuidMagic, Driver::eInterfaceClass::eHid},
    tMagicKey{kKeloDfuGuidMagic, Driver::eInterfaceClass::eKeloDfu},
    tMagicKey{kKeloIapGuidMagic, Driver::eInterfaceClass::eKeloIap},
    tMagicKey{kKeloBdGuidMagic, Driver::eInterfaceClass::eKeloBd},
};

} // namespace

bool isMagicInterfaceKey(std::string_view key)
{
  for (const auto& magic : kMagicKeys)
    if (magic.key == key)
      return true;
  return false;
}

bool interfaceClassGuid(const USBDeviceFilter& filter, GUID& guid)
{
  const std::string_view key = filter.interfaceKey.view();
  for (const auto& magic : kMagicKeys)
    if (magic.key == key) {
      guid = Driver::classGuid(magic.interfaceClass);
      return true;
    }
  // Not a magic key: parsed as text; a parse failure leaves `guid` untouched.
  const auto parsed = Driver::parseGuid(key);
  if (!parsed)
    return false;
  guid = *parsed;
  return true;
}

bool isIdCheckingGuidKey(std::string_view key)
{
  // Both texts are built once, on the first call, and compared exactly, so a key matches only when
  // spelled as guidText spells it.
  static const std::string run = Driver::guidText(Driver::classGuid(Driver::eInterfaceClass::eKeloIap));
  static const std::string boot = Driver::guidText(Driver::classGuid(Driver::eInterfaceClass::eKeloBd));
  return key == run || key == boot;
}

} // namespace Kelo::Bridge2
