#pragma once
// The keyboard of the headless platform: a small scripted layout (US or German) by X keycode,
// the held modifiers and the locks, so tests can type as a user would.

#include <array>
#include <cstdint>
#include <string>

namespace Kelo::Facet::DETAIL {

struct tKeyStroke;

class HeadlessKeyboard {
public:
  // "us" or "de"; other names give "us".
  void setLayout(const std::string& name);
  const std::string& layout() const { return m_layout; }
  // The symbol of each key code with no modifier held.
  std::array<uint32_t, 256> levelZero() const;

  // Applies a key to the held state and describes it; `text` receives the UTF-8 text it types
  // (empty for none) and `dead` the dead key's character.
  tKeyStroke stroke(uint32_t keyCode, bool pressed, bool repeat, std::string& text, std::string& dead);
  uint32_t modifiers() const;
  bool numLock() const { return m_numLock; }
  void reset();

private:
  struct tLevels {
    uint32_t plain = 0;
    uint32_t shifted = 0;
  };
  tLevels levels(uint32_t keyCode) const;

  std::string m_layout = "us";
  bool m_shift = false, m_ctrl = false, m_alt = false, m_super = false;
  bool m_capsLock = false, m_numLock = false;
  std::array<bool, 256> m_down{};
};

} // namespace Kelo::Facet::DETAIL
