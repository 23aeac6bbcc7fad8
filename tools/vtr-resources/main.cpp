// Lists the resources embedded in this executable and reads one back through a resource stream:
// a quick check that embedding, look-up and streams work on this machine.
#include "orbis/ResourceStream.h"
#include "orbis/Resources.h"

#include <cstdio>
#include <string>

using namespace Kelo::Orbis;

int main(int argc, char** argv)
{
  const ModuleHandle module = programModule();
  std::printf("Resources of %s:\n", argv[0]);
  forEachResource(module, [](const tResourceInfo& info) {
    if (info.name.empty())
      std::printf("  %-10.*s #%u  %zu bytes\n", int(info.type.size()), info.type.data(), info.number,
                  info.bytes.size());
    else
      std::printf("  %-10.*s %.*s  %zu bytes\n", int(info.type.size()), info.type.data(), int(info.name.size()),
                  info.name.data(), info.bytes.size());
  });

  const char* name = argc > 1 ? argv[1] : "readme.md";
  ResourceStream stream;
  if (!stream.open(module, name, "TEXT")) {
    std::fprintf(stderr, "cannot resolve resource: %s\n", name);
    return 1;
  }
  IStorage& storage = *stream.storage();
  char line[256];
  std::string first;
  while (storage.read(line, 1) == 1 && line[0] != '\n')
    first.push_back(line[0]);
  std::printf("First line of %s: %s\n", name, first.c_str());
  return 0;
}
