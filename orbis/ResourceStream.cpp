#include "orbis/ResourceStream.h"

#include <iostream>
#include <string>

namespace Kelo::Orbis {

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
  std::cerr << "cannot resolve resource: " << name << std::endl;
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
  std::cerr << "cannot resolve resource: " << type << ' ' << number << std::endl;
  return false;
}

bool ResourceStream::openLinked(std::string_view name)
{
  if (attachLinked(name))
    return true;
  std::cerr << "cannot resolve resource: " << name << std::endl;
  return false;
}

} // namespace Kelo::Orbis
