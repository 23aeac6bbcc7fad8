#pragma once
// Numbers for internal drag types, named by strings: the first name gets kBase + 1, each further
// new name the next number, the same name always the same number, for the whole process.

#include <cstdint>
#include <string_view>

namespace Kelo::Facet {

class DragTypeRegistry {
public:
  static constexpr uint64_t kBase = 0x4B454C4F00000000; // "KELO" in the high half
  static uint64_t numberOf(std::string_view name);
  // The number the name already has, 0 when it has none (the name is not numbered by asking).
  static uint64_t lookup(std::string_view name);
};

} // namespace Kelo::Facet
