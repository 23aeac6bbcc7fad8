#include "orbis/ResourceStream.h"

#include "orbis/Diagnostics.h"

#include <string>

namespace Kelo::Orbis {

namespace {
constexpr const char* kChannel = "ResourceStream";

// Callers often probe for resources that may well be missing (a picture at another scale, a
// linked resource after an embedded one) and report a loss that matters themselves, so a miss is
// only a level-1 message.
void reportMiss(std::string_view what)
{
  if (reportEnabled(1, kChannel))
    reportMessage(1, "%s: cannot resolve resource: %.*s\n", kChannel, static_cast<int>(what.size()), what.data());
}
} // namespace

bool ResourceStream::attachLinked(std::string_view name)
{
  const auto bytes = findLinkedResource(name);
  return bytes && m_resourceStorage.attach(bytes->data() ? bytes->data() : reinterpret_cast<const std::byte*>(""),
                                           bytes->size());
}

bool ResourceStream::open(ModuleHandle module, std::string_view name, std::string_view type)
{
  if (const auto bytes = findResource(module, type, name)) {
    // An empty resource still has an address, so it opens (and reads nothing).
    if (m_resourceStorage.attach(bytes->data() ? bytes->data() : reinterpret_cast<const std::byte*>(""), bytes->size()))
      return true;
  }
  if (attachLinked(name))
    return true;
  reportMiss(name);
  return false;
}

bool ResourceStream::open(ModuleHandle module, uint32_t number, std::string_view type)
{
  if (const auto bytes = findResource(module, type, number)) {
    if (m_resourceStorage.attach(bytes->data() ? bytes->data() : reinterpret_cast<const std::byte*>(""), bytes->size()))
      return true;
  }
  if (attachLinked(std::to_string(number)))
    return true;
  reportMiss(std::string(type) + ' ' + std::to_string(number));
  return false;
}

bool ResourceStream::openLinked(std::string_view name)
{
  if (attachLinked(name))
    return true;
  reportMiss(name);
  return false;
}

} // namespace Kelo::Orbis
