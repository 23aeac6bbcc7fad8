/*
 * Keeps one process-wide library state, reached through a function-local static, that holds the
 * resource container, whether Init has run and the skin-lookup switch. Init builds the container
 * and passes it the saved switch; Exit drops it. The other functions forward to the container, or
 * answer null or false when none exists.
 */
#include "trellis/Init.h"

#include "orbis/Assertion.h"
#include "trellis/ManagerContainer.h"

#include <memory>

namespace Kelo::Trellis {

namespace {

struct tLibraryState {
  std::shared_ptr<ManagerContainer> container;
  bool initialised = false;
  bool skinLookup = false;
};

tLibraryState& state()
{
  static tLibraryState library;
  return library;
}

} // namespace

bool Init()
{
  tLibraryState& library = state();
  // The switch lives in the library state, not only in the container, so a setSkinLookup made
  // before Init reaches the container built here.
  if (library.initialised)
    Orbis::assertionFailed("trellis\\Core\\src\\Init_Trellis", 27, nullptr);
  // No process-wide memory pool is kept: the standard allocator serves every size used here.
  library.container.reset();
  library.container = std::make_shared<ManagerContainer>();
  library.container->setSkinLookup(library.skinLookup);
  library.initialised = true;
  return true;
}

void Exit()
{
  tLibraryState& library = state();
  library.container.reset();
  // The skin switch is kept, so a later Init starts with the same setting.
  library.initialised = false;
}

bool initialised() { return state().initialised; }

void setSkinLookup(bool enabled)
{
  tLibraryState& library = state();
  library.skinLookup = enabled;
  if (library.container)
    library.container->setSkinLookup(enabled);
}

ManagerContainer* managerContainer() { return state().container.get(); }

StyleSheet* globalStyleSheet()
{
  ManagerContainer* container = managerContainer();
  return container != nullptr ? &container->styleSheets().globalSheet() : nullptr;
}

bool setStyleSheet(const std::string& name)
{
  ManagerContainer* container = managerContainer();
  return container != nullptr && container->styleSheets().setStyleSheet(name);
}

} // namespace Kelo::Trellis
