/*
 * Keeps two registries. One holds embedded tables, registered per module during static
 * initialisation and searched by module, type and name or number. The other is a name-keyed map of
 * linked resources, lowercased on every insert, erase and lookup. Each registry has its own mutex,
 * and embedded lookups walk a copy of the entries.
 */
#include "orbis/Resources.h"

#include "orbis/AsciiText.h"

#include <map>
#include <mutex>
#include <string>

namespace Kelo::Orbis {

namespace {
struct tRegisteredTable {
  // The module holding the table's address, found when it registers.
  ModuleHandle module;
  const DETAIL::tEmbeddedResource* entries;
  size_t count;
};

// Function-local statics: generated tables register during static initialisation, in any order
// relative to this file.
std::mutex& tablesMutex()
{
  static std::mutex mutex;
  return mutex;
}
std::vector<tRegisteredTable>& tables()
{
  static std::vector<tRegisteredTable> list;
  return list;
}

std::mutex linkedMutex;
std::map<std::string, ResourceBytes> linkedResources;

template <class Match> std::optional<ResourceBytes> findEntry(ModuleHandle module, std::string_view type, Match&& match)
{
  // The first match in registration order wins, so a duplicate in a later table is never found.
  for (const auto& entry : DETAIL::resourceEntries(module)) {
    if (equalIgnoringAsciiCase(entry.type, type) && match(entry))
      return ResourceBytes(reinterpret_cast<const std::byte*>(entry.begin), size_t(entry.end - entry.begin));
  }
  return std::nullopt;
}
} // namespace

namespace DETAIL {

ResourceTableRegistration::ResourceTableRegistration(const tEmbeddedResource* entries, size_t count)
{
  const ModuleHandle module = moduleOfAddress(entries);
  std::lock_guard lock(tablesMutex());
  // Tables are only appended, never removed.
  tables().push_back({module, entries, count});
}

std::vector<tEmbeddedResource> resourceEntries(ModuleHandle module)
{
  std::vector<tEmbeddedResource> result;
  std::lock_guard lock(tablesMutex());
  for (const auto& table : tables()) {
    // Every table registered for the module contributes, in registration order.
    if (table.module == module)
      result.insert(result.end(), table.entries, table.entries + table.count);
  }
  return result;
}

tResourceInfo describe(const tEmbeddedResource& entry)
{
  return {entry.type, entry.name ? std::string_view(entry.name) : std::string_view(), entry.number,
          ResourceBytes(reinterpret_cast<const std::byte*>(entry.begin), size_t(entry.end - entry.begin))};
}

} // namespace DETAIL

std::optional<ResourceBytes> findResource(ModuleHandle module, std::string_view type, std::string_view name)
{
  return findEntry(module, type, [&](const DETAIL::tEmbeddedResource& entry) {
    return entry.name != nullptr && equalIgnoringAsciiCase(entry.name, name);
  });
}

std::optional<ResourceBytes> findResource(ModuleHandle module, std::string_view type, uint32_t number)
{
  return findEntry(module, type, [&](const DETAIL::tEmbeddedResource& entry) {
    // Numbered lookups skip named entries and named lookups skip numbered ones, so a named entry
    // never matches by its number field.
    return entry.name == nullptr && entry.number == number;
  });
}

void registerLinkedResource(std::string_view name, ResourceBytes bytes)
{
  std::lock_guard lock(linkedMutex);
  // Lowercasing makes "Logo" and "LOGO" one entry; the assignment replaces any earlier
  // registration.
  linkedResources[asciiLower(name)] = bytes;
}

void unregisterLinkedResource(std::string_view name)
{
  std::lock_guard lock(linkedMutex);
  linkedResources.erase(asciiLower(name));
}

std::optional<ResourceBytes> findLinkedResource(std::string_view name)
{
  std::lock_guard lock(linkedMutex);
  const auto found = linkedResources.find(asciiLower(name));
  if (found == linkedResources.end())
    return std::nullopt;
  return found->second;
}

} // namespace Kelo::Orbis
