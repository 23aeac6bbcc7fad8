#pragma once
// A text of bounded length kept inside a plain record: one length byte, the characters, a zero
// byte. Records that hold it stay trivially copyable and can be built at compile time.

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Kelo::Bridge2 {

// `Size` bytes follow the length byte, so at most Size - 1 characters fit before the zero byte.
template <size_t Size> class FixedString {
  static_assert(Size >= 2 && Size <= 256);

public:
  static constexpr size_t kCapacity = Size - 1;

  constexpr FixedString() = default;
  // A longer text is cut to the capacity rather than overrunning the record.
  constexpr FixedString(std::string_view text)
  {
    m_length = static_cast<uint8_t>(std::min(text.size(), kCapacity));
    for (size_t i = 0; i < m_length; ++i)
      m_characters[i] = text[i];
  }

  constexpr FixedString(const char* text) : FixedString(std::string_view(text)) {}
  FixedString(const std::string& text) : FixedString(std::string_view(text)) {}

  constexpr size_t size() const { return m_length; }
  constexpr bool empty() const { return m_length == 0; }
  constexpr const char* c_str() const { return m_characters.data(); }
  constexpr std::string_view view() const { return std::string_view(m_characters.data(), m_length); }

  // Equal when lengths and characters are equal.
  friend constexpr bool operator==(const FixedString& a, const FixedString& b) { return a.view() == b.view(); }
  // Ordered by the characters over the shorter length, then by length.
  friend constexpr std::strong_ordering operator<=>(const FixedString& a, const FixedString& b)
  {
    const size_t common = std::min(a.m_length, b.m_length);
    for (size_t i = 0; i < common; ++i)
      if (a.m_characters[i] != b.m_characters[i])
        return static_cast<unsigned char>(a.m_characters[i]) <=> static_cast<unsigned char>(b.m_characters[i]);
    return a.m_length <=> b.m_length;
  }

private:
  uint8_t m_length = 0;
  std::array<char, Size> m_characters{}; // always zero-terminated: kCapacity < Size
};

} // namespace Kelo::Bridge2
