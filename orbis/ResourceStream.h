#pragma once
// A stream over an executable resource, carrying its own resource storage.

#include "orbis/ResourceStorage.h"
#include "orbis/Resources.h"
#include "orbis/Stream.h"

#include <cstdint>
#include <string_view>

namespace Kelo::Orbis {

class ResourceStream : public Stream {
public:
  ResourceStream() { m_storage = &m_resourceStorage; }

  // Finds the resource in the module; when that fails, in the linked-resource table. A resource
  // found nowhere fails, with the level-1 report "ResourceStream: cannot resolve resource: <name>"
  // on the "ResourceStream" channel.
  bool open(ModuleHandle module, std::string_view name, std::string_view type);
  // As above by number; the linked table is searched for the decimal text of the number, and
  // the message names the type and the number.
  bool open(ModuleHandle module, uint32_t number, std::string_view type);
  // Looks only in the linked-resource table.
  bool openLinked(std::string_view name);

private:
  bool attachLinked(std::string_view name);

  ResourceStorage m_resourceStorage;
};

} // namespace Kelo::Orbis
