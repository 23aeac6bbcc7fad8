#include "facet/dragdrop/DragTypeRegistry.h"

#include <map>
#include <mutex>
#include <string>

namespace Kelo::Facet {

uint64_t DragTypeRegistry::numberOf(std::string_view name)
{
  static std::mutex mutex;
  static std::map<std::string, uint64_t, std::less<>> numbers;
  std::lock_guard lock(mutex);
  const auto found = numbers.find(name);
  if (found != numbers.end())
    return found->second;
  const uint64_t number = kBase + 1 + numbers.size();
  numbers.emplace(std::string(name), number);
  return number;
}

} // namespace Kelo::Facet
