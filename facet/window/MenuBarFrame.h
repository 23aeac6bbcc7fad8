#pragma once
// The native window of a top-level window, with room for a menu bar. X has no menu bars, so the
// bar is a strip drawn inside the native window above the client area. This object stands
// between the window's platform object and the platform's window, both ways:
// - to the platform object it is the native window, whose client area starts below the strip:
//   sizes, positions, exposures, presentation and input coordinates are shifted by the strip's
//   height, and the client size is kept when a bar comes, goes or is replaced;
// - to the platform's window it is the event sink: it keeps the strip's own input (clicks and
//   moves over the titles, F10, Alt alone, Alt + a title's access key, and every key while the
//   bar holds the keyboard) and passes the rest on.
// Without a menu bar everything passes through unchanged. A full-screen window hides its strip
// and shows it again when it leaves full screen.

#include "facet/menu/MenuBarNavigation.h"
#include "facet/menu/MenuBarStrip.h"
#include "facet/menu/MenuPopup.h"
#include "facet/window/NativeWindow.h"

#include <memory>
#include <set>

namespace Kelo::Facet {

class HMenuBar;

namespace DETAIL {

class WindowImpl;

class MenuBarFrame : public INativeWindow, public IWindowEvents, public IMenuBarLink {
public:
  explicit MenuBarFrame(WindowImpl& window);
  ~MenuBarFrame() override;
  MenuBarFrame(const MenuBarFrame&) = delete;
  MenuBarFrame& operator=(const MenuBarFrame&) = delete;

  // Takes the platform's window, created with this object as its event sink.
  void adopt(std::unique_ptr<INativeWindow> inner) { m_inner = std::move(inner); }
  INativeWindow* inner() const { return m_inner.get(); }

  // Shows the bar (null: none) above the client area, keeping the client size; the previous
  // bar is let go.
  void setMenuBar(std::shared_ptr<HMenuBar> bar);
  const std::shared_ptr<HMenuBar>& menuBar() const { return m_bar; }
  // The strip's height now (physical pixels): 0 without a bar and in full screen.
  int32_t stripHeight() const { return m_stripHeight; }
  const MenuBarNavigation& navigation() const { return m_navigation; }
  const MenuBarStrip& strip() const { return m_strip; }

  // IMenuBarLink: only titles that can open count.
  int titleAtScreen(Point screen) const override;

  // INativeWindow
  uintptr_t handle() const override { return m_inner->handle(); }
  void setTitle(std::string_view utf8) override { m_inner->setTitle(utf8); }
  std::string title() const override { return m_inner->title(); }
  void setIcon(const Picture& icon) override { m_inner->setIcon(icon); }
  void setCursor(eCursor cursor) override { m_inner->setCursor(cursor); }
  void show(bool visible) override { m_inner->show(visible); }
  bool isVisible() const override { return m_inner->isVisible(); }
  void raise() override { m_inner->raise(); }
  void minimise() override { m_inner->minimise(); }
  void maximise() override { m_inner->maximise(); }
  void restore() override { m_inner->restore(); }
  bool isMinimised() const override { return m_inner->isMinimised(); }
  bool isMaximised() const override { return m_inner->isMaximised(); }
  void setFullScreen(bool fullScreen) override;
  bool isFullScreen() const override { return m_inner->isFullScreen(); }
  void focus() override { m_inner->focus(); }
  void setParent(INativeWindow* parent) override { m_inner->setParent(parent); }
  Rect frame(bool client) const override;
  Rect frameExtents() const override;
  void move(int32_t x, int32_t y, bool client) override;
  void resize(int32_t width, int32_t height, bool client) override;
  void setSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) override;
  void invalidate(const Rect& area) override { m_inner->invalidate(area.translated(0, m_stripHeight)); }
  void updateNow() override { m_inner->updateNow(); }
  void present(const Picture& picture, const Rect& source, int32_t x, int32_t y) override;
  void presentLayered(const uint32_t* premultiplied, uint32_t width, uint32_t height) override
  {
    m_inner->presentLayered(premultiplied, width, height);
  }
  void grabPointer(bool grab) override { m_inner->grabPointer(grab); }
  void warpPointer(int32_t x, int32_t y) override { m_inner->warpPointer(x, y); }
  bool setRawMotion(bool on) override { return m_inner->setRawMotion(on); }
  uint32_t dpi() const override { return m_inner->dpi(); }
  bool watchChildButtons(uintptr_t child, bool watch) override { return m_inner->watchChildButtons(child, watch); }
  Size childSize(uintptr_t child) const override { return m_inner->childSize(child); }
  bool resizeChild(uintptr_t child, int32_t width, int32_t height) override
  {
    return m_inner->resizeChild(child, width, height);
  }

  // IWindowEvents
  void windowExposed(const Rect& area, bool last) override;
  void windowResized(int32_t width, int32_t height, eWindowState state) override;
  void windowRaised() override;
  void windowActivated(bool active) override;
  void windowFocused(bool focused) override;
  void windowCloseRequested() override;
  void windowKey(const tKeyStroke& stroke) override;
  void windowText(std::string_view utf8) override;
  void windowDeadKey(std::string_view utf8) override;
  void windowButton(const tPointerButton& button) override;
  void windowPointerMoved(int32_t x, int32_t y, uint32_t modifiers) override;
  void windowWheel(int32_t x, int32_t y, int32_t delta, bool horizontal, uint32_t modifiers) override;
  void windowPointerLeft(uint32_t modifiers) override;
  void windowRawMotion(double dx, double dy, uint32_t modifiers) override;
  void windowCaptureLost() override;
  void windowDpiChanged(uint32_t dpi) override;
  uint32_t windowDragOver(DragData& data, int32_t x, int32_t y, uint32_t modifiers, uint32_t allowedEffects) override;
  void windowDragLeft() override;
  void windowChildButtonPressed(int button, uint32_t modifiers) override;
  uint32_t windowDropped(DragData& data, int32_t x, int32_t y, uint32_t modifiers, uint32_t allowedEffects) override;

private:
  // Lays the strip out again and applies its height; with keepClient the native window grows or
  // shrinks so that the client area keeps its size.
  void relayout(bool keepClient);
  void applySizeLimits();
  void paintStrip();
  bool titleCanOpen(int title) const;
  // Runs the bar's menus from the title's until one closes without asking for another; the
  // chosen command then goes to the window as Command. The last thing this object does.
  void runMenus(int title, bool byKeyboard);
  // The steps of runMenus.
  // Where the title's menu hangs: below the title, in logical screen coordinates.
  Point menuCorner(int title) const;
  // The title the closed menu asks the bar to open next, or -1 for none; by the keyboard when
  // it asked for the previous or next title. Escape in the menu makes `end` eMenuEscaped.
  int titleAskedFor(const MenuPopup& popup, bool& byKeyboard, MenuBarNavigation::eMenuEnd& end) const;
  // The menus are closed: the bar lets the keyboard go and the chosen command (0 none) goes to
  // the window as Command. The last thing this object does.
  void endMenus(MenuBarNavigation::eMenuEnd end, uint32_t command);
  void act(const MenuBarNavigation::tStep& step);
  bool inputBlocked() const;
  bool active() const { return m_stripHeight > 0; }

  WindowImpl& m_window;
  std::unique_ptr<INativeWindow> m_inner;
  std::shared_ptr<HMenuBar> m_bar;
  MenuBarStrip m_strip;
  MenuBarNavigation m_navigation;
  // Cleared when this object goes, so that a menu loop that outlives it touches nothing.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  int32_t m_stripHeight = 0;
  int32_t m_pendingHeight = 0; // the native height asked for and not reported yet; 0 for none
  bool m_fullScreen = false;
  bool m_menuOpen = false;
  int m_hot = -1;
  bool m_pointerInClient = false;
  int m_clientButtons = 0; // pressed over the client area and not released yet
  bool m_dragInClient = false;
  bool m_altAlone = false;
  bool m_textTaken = false;
  std::set<uint32_t> m_takenKeys; // platform key codes whose press the bar took
  int32_t m_minWidth = 0, m_minHeight = 0, m_maxWidth = 0, m_maxHeight = 0;
};

} // namespace DETAIL
} // namespace Kelo::Facet
