#pragma once
// The application's accelerator table: key codes (key value, keypad flag and modifier bits, as
// KeyDown carries them) mapped to command ids. The application creates it empty and owns it; no
// key path of Facet consults it, so an entry changes nothing until a program looks it up.

#include <cstdint>
#include <map>
#include <optional>

namespace Kelo::Facet {

class AcceleratorManagerImplMap {
public:
  // Binds the key code to the command; a key bound already is bound anew. True when the key
  // had no command before.
  bool add(uint32_t keyCode, uint32_t command);
  // The command of the key code, compared exactly (Caps Lock included), or none.
  std::optional<uint32_t> lookup(uint32_t keyCode) const;
  // False when the key had no command.
  bool remove(uint32_t keyCode);
  void clear() { m_commands.clear(); }
  bool empty() const { return m_commands.empty(); }
  size_t size() const { return m_commands.size(); }

private:
  std::map<uint32_t, uint32_t> m_commands;
};

} // namespace Kelo::Facet
