#pragma once
// A top-level application window: closing it asks the application (QueryQuit), and its
// destruction ends the program unless a quit is already under way.

#include "facet/window/WindowBase.h"

#include <cstdint>
#include <functional>

namespace Kelo::Facet {

class StandaloneWindow : public WindowBase {
public:
  StandaloneWindow() = default;
  // Stops being the application's main window.
  ~StandaloneWindow() override;

  bool onEvent(uint32_t type, void* data, void* source) override;

  // Creates the native window: frameless with WindowCreationParameters::eFrameless, otherwise a
  // normal window with caption, window menu and minimise button, plus sizing and maximise unless
  // eFixedSize. The window then becomes the application's main window.
  bool createStandalone(const WindowCreationParameters& parameters);

  // Attaches a native child window (a Facet child window's nativeHandle(), or another program's
  // window already placed inside this one) that follows this window's width: on every resize
  // that is not a minimise the child gets the new client width and keeps its height, unless
  // `acceptsWidth` refuses the width. False when the handle names no child of this window.
  bool attachChild(uintptr_t nativeChild, std::function<bool(int32_t width)> acceptsWidth = {});
  void detachChild();
  // The attached child's native handle, 0 for none.
  uintptr_t attachedChild() const;
  // Offers a client size (physical pixels) to the attached child: true when it took the width
  // (the window then hears WindowSize with eWindowStateNormal).
  bool resizeAttachedChild(int32_t width, int32_t height);
};

namespace DETAIL {
// Installs the application's main-window operations (posting a command, destroying).
void installMainWindowOperations();
} // namespace DETAIL

} // namespace Kelo::Facet
