/*
 * Maps the state names of the selector language to their eState index.
 */
#include "trellis/style/Selector.h"

namespace Kelo::Trellis {

size_t tStateSelector::stateIndex(const std::string& name)
{
  static const char* const names[eStateCount] = {"enabled", "selected", "down", "over", "focus", "input", "dormant"};
  // The names are in eState order. An unknown name gives eStateCount, which finishSelector skips.
  for (size_t index = 0; index < eStateCount; ++index) {
    if (name == names[index]) {
      return index;
    }
  }
  return eStateCount;
}

} // namespace Kelo::Trellis
