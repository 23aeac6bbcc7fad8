#include "facet/Init.h"

#include "facet/Platform.h"
#include "facet/input/KeyTables.h"
#include "facet/loop/AsyncEventTargetRegistry.h"
#include "facet/window/MessageBoxDialog.h"
#include "facet/window/StandaloneWindow.h"
#include "facet/window/WindowImpl.h"
#include "orbis/MessageBox.h"

namespace Kelo::Facet {

namespace {
bool initialisedMark = false;
bool presenterInstalled = false;
Orbis::MessageBoxPresenter previousPresenter;
} // namespace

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
  DETAIL::IPlatform* platform = DETAIL::platform();
  DETAIL::KeyTables::instance().build(platform->keyboardLayout());
  platform->setKeyboardLayoutChangedHandler([] {
    if (DETAIL::IPlatform* current = DETAIL::platform())
      DETAIL::KeyTables::instance().applyLayout(current->keyboardLayout());
  });
  DETAIL::formWindowClassNames();
  DETAIL::rememberUserInterfaceThread();
  DETAIL::installMainWindowOperations();
  // Message boxes become dialog windows where a user can see them; headless keeps Orbis's
  // fallback (standard error and the default answer) and whatever presenter tests install.
  if (platform->capabilities().visibleWindows && !presenterInstalled) {
    previousPresenter = Orbis::setMessageBoxPresenter(DETAIL::presentMessageBoxDialog);
    presenterInstalled = true;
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
  if (presenterInstalled) {
    Orbis::setMessageBoxPresenter(std::move(previousPresenter));
    previousPresenter = nullptr;
    presenterInstalled = false;
  }
  DETAIL::closeAllWindows();
  if (DETAIL::IPlatform* platform = DETAIL::platform())
    platform->setKeyboardLayoutChangedHandler({});
  DETAIL::setPlatform(nullptr);
  initialisedMark = false;
}

bool initialised()
{
  return initialisedMark;
}

} // namespace Kelo::Facet
