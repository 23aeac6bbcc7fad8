// Modules on Linux: the executable or a shared object, identified by its load address.
#include "orbis/Resources.h"

#include <dlfcn.h>

namespace Kelo::Orbis {

ModuleHandle moduleOfAddress(const void* address)
{
  Dl_info info{};
  if (address == nullptr || ::dladdr(address, &info) == 0)
    return nullptr;
  return info.dli_fbase;
}

ModuleHandle programModule()
{
  // This function's own code lies in the module that Orbis is linked into.
  static const ModuleHandle module = moduleOfAddress(reinterpret_cast<const void*>(&programModule));
  return module;
}

} // namespace Kelo::Orbis
