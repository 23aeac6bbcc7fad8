#pragma once
// The number of a named clipboard format. "kelomark.unicodetext" and "kelomark.filelist" are the
// two standard formats (13 and 15); every other name is registered process-wide and numbered
// from 0xC000 on, the same name always getting the same number.

#include <cstdint>
#include <string>
#include <string_view>

namespace Kelo::Facet {

class ClipBoardFormatHandle {
public:
  static constexpr uint32_t kUnicodeText = 13;
  static constexpr uint32_t kFileList = 15;
  static constexpr uint32_t kFirstRegistered = 0xC000;

  explicit ClipBoardFormatHandle(std::string_view name);

  uint32_t number() const { return m_number; }
  const std::string& name() const { return m_name; }

  // The number of a standard or already registered name, 0 for any other name (which is left
  // unregistered: names from other programs must not grow the table).
  static uint32_t lookup(std::string_view name);
  // The name a number was made from; empty for a number never handed out.
  static std::string nameOf(uint32_t number);

private:
  uint32_t m_number;
  std::string m_name;
};

} // namespace Kelo::Facet
