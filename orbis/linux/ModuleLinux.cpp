// Modules on Linux: the executable or a shared object, identified by its load address.
#include "orbis/Resources.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <string>
#include <system_error>

namespace Kelo::Orbis {

namespace {

struct tModuleSearch {
  ModuleHandle module = nullptr;
  bool found = false;
  bool isProgram = false;
  std::string name;
};

// Finds the loaded object whose lowest segment starts at the module's load address. The first
// object the loader lists is the program itself, whose name it leaves empty.
int visitLoadedObject(dl_phdr_info* info, size_t, void* data)
{
  auto* search = static_cast<tModuleSearch*>(data);
  for (ElfW(Half) index = 0; index < info->dlpi_phnum; ++index) {
    const ElfW(Phdr)& header = info->dlpi_phdr[index];
    if (header.p_type != PT_LOAD)
      continue;
    const auto base = reinterpret_cast<const void*>(info->dlpi_addr + (header.p_vaddr & ~(header.p_align - 1)));
    if (base == search->module) {
      search->found = true;
      search->isProgram = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
      search->name = search->isProgram ? std::string() : std::string(info->dlpi_name);
      return 1;
    }
    break; // only the lowest loadable segment marks the object's base
  }
  return 0;
}

} // namespace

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

std::filesystem::path moduleFilePath(ModuleHandle module)
{
  if (module == nullptr)
    return {};
  tModuleSearch search;
  search.module = module;
  ::dl_iterate_phdr(visitLoadedObject, &search);
  if (!search.found)
    return {};
  std::error_code error;
  if (search.isProgram) {
    // The loader only knows the program by argv[0]; the kernel knows its real path.
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
  }
  std::filesystem::path path = std::filesystem::absolute(search.name, error);
  return error ? std::filesystem::path(search.name) : path;
}

} // namespace Kelo::Orbis
