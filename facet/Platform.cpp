#include "facet/Platform.h"

#include <cstdlib>
#include <cstring>

namespace Kelo::Facet::DETAIL {

namespace {
std::unique_ptr<IPlatform>& current()
{
  static std::unique_ptr<IPlatform> platform;
  return platform;
}
} // namespace

std::unique_ptr<IPlatform> createPlatform()
{
  const char* choice = std::getenv("KELO_FACET_PLATFORM");
  if (choice && std::strcmp(choice, "headless") == 0)
    return createHeadlessPlatform();
  return createX11Platform();
}

IPlatform* platform()
{
  return current().get();
}

void setPlatform(std::unique_ptr<IPlatform> platform)
{
  current() = std::move(platform);
}

} // namespace Kelo::Facet::DETAIL
