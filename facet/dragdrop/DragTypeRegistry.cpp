/*
 * Hands out numbers for drag type names from one mutex-guarded map: lookup only reads the map,
 * while numberOf adds a name that is missing.
 */
#include "facet/dragdrop/DragTypeRegistry.h"

#include <map>
#include <mutex>
#include <string>

namespace Kelo::Facet {

namespace {
struct tNumbers {
  std::mutex mutex;
  std::map<std::string, uint64_t, std::less<>> byName;
};
// Made on first use: names may be numbered while other static objects are initialised.
tNumbers& numbers()
{
  static tNumbers table;
  return table;
}
} // namespace

uint64_t DragTypeRegistry::lookup(std::string_view name)
{
  tNumbers& table = numbers();
  std::lock_guard lock(table.mutex);
  const auto found = table.byName.find(name);
  return found == table.byName.end() ? 0 : found->second;
}

uint64_t DragTypeRegistry::numberOf(std::string_view name)
{
  tNumbers& table = numbers();
  std::lock_guard lock(table.mutex);
  const auto found = table.byName.find(name);
  if (found != table.byName.end())
    return found->second;
  // Numbers follow the map's size, so the third new name gets kBase + 3; names are never removed,
  // so no number repeats.
  const uint64_t number = kBase + 1 + table.byName.size();
  table.byName.emplace(std::string(name), number);
  return number;
}

} // namespace Kelo::Facet
