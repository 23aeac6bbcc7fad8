#pragma once
// A top-level application window: closing it asks the application (QueryQuit), and its
// destruction ends the program unless a quit is already under way.

#include "facet/window/WindowBase.h"

namespace Kelo::Facet {

class StandaloneWindow : public WindowBase {
public:
  StandaloneWindow() = default;
  // Stops being the application's main window.
  ~StandaloneWindow() override;

  bool onEvent(uint32_t type, void* data, void* source) override;

  // Creates the native window: frameless with options bit 7, otherwise a normal window with
  // caption, window menu and minimise button, plus sizing and maximise unless fixed size. The
  // window then becomes the application's main window.
  bool createStandalone(const WindowCreationParameters& parameters);
};

namespace DETAIL {
// Installs the application's main-window operations (posting a command, destroying).
void installMainWindowOperations();
} // namespace DETAIL

} // namespace Kelo::Facet
