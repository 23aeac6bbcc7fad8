#pragma once
// Resources embedded in the executable (or a shared object) by kelo_add_resources, and the
// process-wide table of linked resources that serves as the fallback.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace Kelo::Orbis {

// A loaded module (the executable or a shared object), identified by its load address.
using ModuleHandle = const void*;

// The module that contains the program's code (where Orbis itself is linked); found once and
// cached.
ModuleHandle programModule();

// The module that contains an address, or null.
ModuleHandle moduleOfAddress(const void* address);

// The file a module was loaded from: the executable's own path for the program, the shared
// object's path otherwise. Empty when it cannot be found.
std::filesystem::path moduleFilePath(ModuleHandle module);

// The bytes of a resource, which belong to the module and are never freed. A resource may be
// empty: then the span is empty but the result is set.
using ResourceBytes = std::span<const std::byte>;

// Finds a named resource of a module; type and name compare without regard to case.
std::optional<ResourceBytes> findResource(ModuleHandle module, std::string_view type, std::string_view name);
// Finds a numbered resource of a module.
std::optional<ResourceBytes> findResource(ModuleHandle module, std::string_view type, uint32_t number);

// Registers a block of bytes in the linked-resource table under a name (compared without regard
// to case); a later registration of the same name replaces the earlier one. The bytes must
// outlive their use.
void registerLinkedResource(std::string_view name, ResourceBytes bytes);
void unregisterLinkedResource(std::string_view name);
std::optional<ResourceBytes> findLinkedResource(std::string_view name);

// One embedded resource as the generated table lists it.
struct tResourceInfo {
  std::string_view type;
  std::string_view name; // empty for a numbered resource
  uint32_t number;
  ResourceBytes bytes;
};

// Calls visit for every resource embedded in a module, in table order.
template <class Visitor> void forEachResource(ModuleHandle module, Visitor&& visit);

} // namespace Kelo::Orbis

#include "orbis/ResourceTable.h"

namespace Kelo::Orbis {

template <class Visitor> void forEachResource(ModuleHandle module, Visitor&& visit)
{
  for (const auto& entry : DETAIL::resourceEntries(module))
    visit(DETAIL::describe(entry));
}

} // namespace Kelo::Orbis
