#pragma once
// The program's accessible tree: the application object over one top-level object per Trellis
// window and per message box being shown. Trellis windows report their creation, every update
// and their end here; while no platform bridge serves assistive technology the reports cost a
// look at one flag. The tree exists while at least one window does, only where windows are seen
// by a user (not headless), and not at all when NO_AT_BRIDGE is 1.
//
// User-interface thread only; message boxes asked for on other threads are not exposed.

#include "trellis/accessibility/AccessibilityBridge.h"
#include "trellis/accessibility/AccessibleTopLevel.h"

#include "orbis/MessageBox.h"

#include <memory>
#include <string>
#include <vector>

namespace Kelo::Trellis {

class Pane;

class AccessibleApplication {
public:
  // The hooks of Trellis windows.
  static void windowCreated(Pane& pane);
  static void windowUpdated(Pane& pane);
  static void windowDestroyed(Pane& pane);
  // The tree, or null while there is none.
  static AccessibleApplication* instance();

  // `bridge` null: the platform's own.
  explicit AccessibleApplication(std::unique_ptr<IAccessibilityBridge> bridge = nullptr);
  ~AccessibleApplication();
  AccessibleApplication(const AccessibleApplication&) = delete;
  AccessibleApplication& operator=(const AccessibleApplication&) = delete;

  // The application's name as the loop knows it, else the program's file name.
  std::string name() const;
  const std::vector<std::unique_ptr<AccessibleTopLevel>>& topLevels() const { return m_topLevels; }
  AccessibleTopLevel* topLevelOf(uint32_t id) const;
  const tAccessibleNode* node(uint32_t id) const;
  // Describes every window again without reporting changes: for a bridge that just started
  // serving.
  void refreshAll();

  void addWindow(Pane& pane);
  void updateWindow(Pane& pane);
  void removeWindow(Pane& pane);
  bool hasWindows() const;
  // Shows `request`'s box through `present` with the box in the tree meanwhile.
  int presentMessageBox(const Orbis::tMessageBoxRequest& request, const Orbis::MessageBoxPresenter& present);

private:
  void addTopLevel(std::unique_ptr<AccessibleTopLevel> topLevel);
  void removeTopLevel(uint32_t id);

  std::unique_ptr<IAccessibilityBridge> m_bridge;
  std::vector<std::unique_ptr<AccessibleTopLevel>> m_topLevels;
};

} // namespace Kelo::Trellis
