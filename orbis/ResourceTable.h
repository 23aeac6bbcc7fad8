#pragma once
// The tables that kelo_add_resources generates, and their registration when a module loads.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kelo::Orbis {
struct tResourceInfo;
using ModuleHandle = const void*;
} // namespace Kelo::Orbis

namespace Kelo::Orbis::DETAIL {

struct tEmbeddedResource {
  const char* type;
  const char* name; // null for a numbered resource
  uint32_t number;
  const unsigned char* begin;
  const unsigned char* end;
};

// Registers a module's table (the module is the one holding the table) during static
// initialisation; tables stay registered for the life of the process.
class ResourceTableRegistration {
public:
  ResourceTableRegistration(const tEmbeddedResource* entries, size_t count);
};

// The entries registered for a module (a copy, safe to walk while others register).
std::vector<tEmbeddedResource> resourceEntries(ModuleHandle module);
tResourceInfo describe(const tEmbeddedResource& entry);

} // namespace Kelo::Orbis::DETAIL
