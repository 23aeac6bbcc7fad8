#include "facet/Init.h"

#include "facet/AsyncEventTargetRegistry.h"
#include "facet/Platform.h"

namespace Kelo::Facet {

namespace {
bool initialisedMark = false;
}

bool Init()
{
  if (initialisedMark)
    return true;
  // The display comes first: keyboard tables, window classes and cursors are read from it.
  if (!DETAIL::platform()) {
    auto platform = DETAIL::createPlatform();
    if (!platform->open()) {
      Exit();
      return false;
    }
    DETAIL::setPlatform(std::move(platform));
  }
  if (!AsyncEventTargetRegistry::instance())
    AsyncEventTargetRegistry::setInstance(new AsyncEventTargetRegistry);
  initialisedMark = true;
  return true;
}

void Exit()
{
  delete AsyncEventTargetRegistry::instance();
  AsyncEventTargetRegistry::setInstance(nullptr);
  DETAIL::setPlatform(nullptr);
  initialisedMark = false;
}

bool initialised()
{
  return initialisedMark;
}

} // namespace Kelo::Facet
