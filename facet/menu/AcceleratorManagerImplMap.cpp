/*
 * Wraps an ordered std::map from key code to command id, and each method is a single map call
 * whose result it passes on.
 */
#include "facet/menu/AcceleratorManagerImplMap.h"

namespace Kelo::Facet {

bool AcceleratorManagerImplMap::add(uint32_t keyCode, uint32_t command)
{
  // insert_or_assign's second is false when an existing binding was overwritten.
  return m_commands.insert_or_assign(keyCode, command).second;
}

std::optional<uint32_t> AcceleratorManagerImplMap::lookup(uint32_t keyCode) const
{
  const auto found = m_commands.find(keyCode);
  if (found == m_commands.end())
    return std::nullopt;
  return found->second;
}

bool AcceleratorManagerImplMap::remove(uint32_t keyCode)
{
  return m_commands.erase(keyCode) != 0;
}

} // namespace Kelo::Facet
