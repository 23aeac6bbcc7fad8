#include "trellis/accessibility/AccessibleTopLevel.h"

namespace Kelo::Trellis {

uint32_t AccessibleTopLevel::newId()
{
  // The user-interface thread alone builds accessible trees.
  static uint32_t s_last = 0;
  return ++s_last;
}

const tAccessibleNode* AccessibleTopLevel::node(uint32_t id) const
{
  const auto it = m_nodes.find(id);
  return it == m_nodes.end() ? nullptr : &it->second;
}

} // namespace Kelo::Trellis
