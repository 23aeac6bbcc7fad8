/*
 * Keeps the one platform of the process in a function-local static, made empty on first use, and
 * picks which platform to create from the environment; Init stores the opened platform here and
 * Exit clears it.
 */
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
#if KELO_WITH_X11
  const char* choice = std::getenv("KELO_FACET_PLATFORM");
  // In a build with X11, any value other than exactly "headless", including an unset variable or a
  // misspelling, gives the X11 platform.
  if (!choice || std::strcmp(choice, "headless") != 0)
    return createX11Platform();
#endif
  return createHeadlessPlatform();
}

IPlatform* platform()
{
  return current().get();
}

void setPlatform(std::unique_ptr<IPlatform> platform)
{
  // Replacing the held platform destroys the previous one, and passing null destroys it outright.
  current() = std::move(platform);
}

} // namespace Kelo::Facet::DETAIL
