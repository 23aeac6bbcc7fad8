#pragma once
// The root of one widget tree and its bridge to a window: it receives the window's events,
// decides which widget they concern, keeps the widget states that style sheets test (hovered,
// pressed, focus, input), runs the update pass that applies styles and layouts, collects the
// damaged area and paints the tree into a canvas. The window-dependent operations do nothing
// here; the pane of a real window overrides them.

#include "facet/geometry/Rect.h"
#include "facet/geometry/Region.h"
#include "facet/window/Cursor.h"
#include "facet/window/WindowGeometry.h"
#include "trellis/Widget.h"
#include "trellis/paint/Canvas.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kelo::Facet {
class WindowBase;
} // namespace Kelo::Facet

namespace Kelo::Trellis {

class StyleSheet;

class Pane {
public:
  // Bits of the pane's dirty flags.
  static constexpr uint32_t kRepaintNeeded = 0x1;
  static constexpr uint32_t kUpdateNeeded = 0x2;
  // What paint draws.
  enum ePaintMode : int {
    ePaintRoot = 1,           // the root only
    ePaintFrameTicksOnly = 2, // no clip and no widgets: only the frame ticks run
    ePaintAll = 3,            // the root and the overlays
  };
  // The update pass repeats while widgets keep asking for updates, at most this often per call.
  static constexpr int kMaxUpdateRounds = 5;

  // Called with the pane point on pointer enter, leave and move.
  using PointerHook = std::function<void(uint32_t eventType, Facet::Point point)>;
  // Called with the new focus widget whenever it changes (null when none has it).
  using FocusHook = std::function<void(Widget* focus)>;
  using FileDialogCallback = std::function<void(const std::string& path)>;

  Pane();
  virtual ~Pane();
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;

  // ---- Virtual operations, in their fixed order.
  virtual Facet::Rect getRect() const { return {0, 0, m_size.width, m_size.height}; }
  // Requests a repaint of the root; answers it.
  virtual Widget* repaintAll();
  virtual void setCursor(Facet::eCursor /*cursor*/) {}
  virtual void setStandardCursor(Facet::eCursor cursor) { setCursor(cursor); }
  virtual void setPointerPosition(Facet::Point /*screen*/) {}
  virtual void resetCursor() {}
  virtual Facet::Point paneToScreen(Facet::Point point) const { return paneToClient(point); }
  virtual Facet::Point paneToClient(Facet::Point point) const { return point; }
  // The update pass without repaint collection, then a layout of the root.
  virtual void updateLayout();
  virtual Facet::WindowBase* getWindow() const { return nullptr; }
  virtual void beginRawMouse() {}
  virtual void endRawMouse() {}
  virtual std::string getClipboardText() const { return {}; }
  virtual void setClipboardText(const std::string& /*text*/) {}
  // Kept: the two window settings here and the library-wide one below hold their places in the
  // virtual-function order panes are built on; nothing reads a setting, so no pane stores one.
  virtual void setWindowSetting(int32_t /*value*/) {}
  virtual void clearWindowSetting() {}
  // The callback is a sink: a windowing pane keeps it until the dialog answers.
  virtual void showFileDialog(int /*mode*/, const std::string& /*title*/, const std::string& /*initial*/,
                              FileDialogCallback /*callback*/) // NOLINT(performance-unnecessary-value-param)
  {
  }
  virtual void addOverlay(const Widget::Ptr& widget);
  virtual void removeOverlay(Widget* widget);
  // Key dispatch: the input chain, then (with window focus) the focus chain. True when handled.
  virtual bool onKeyEvent(uint32_t type, void* data);
  // Window events: pointer, keys, capture and focus changes, drag and drop. True when handled.
  virtual bool onEvent(uint32_t type, void* data, void* source);
  virtual void setLibrarySetting(int32_t /*value*/) {} // Kept: see setWindowSetting.
  virtual void focusWindow() {}
  virtual void releaseFocus();
  // Told when the focus widget changed, or when a press found no widget that takes focus.
  virtual void onFocusChanged(Widget* /*focus*/) {}
  virtual void onFocusRefused() {}
  virtual void onInputWidgetChanged(Widget* /*input*/) {}

  // ---- Tree.
  // Detaches the old root, installs the new one sized to the pane and runs an update.
  void setRootWidget(const Widget::Ptr& root, InternedName id = InternedName());
  Widget* getRootWidget() const { return m_root.get(); }
  // Stores the size; the root follows it.
  void setSize(int32_t width, int32_t height);
  Facet::Size getSize() const { return m_size; }
  void setStyleSheet(std::shared_ptr<StyleSheet> sheet);
  StyleSheet* getStyleSheet() const { return m_styleSheet.get(); }

  // ---- Passes.
  // Applies styles and layouts while anything asks for it (at most kMaxUpdateRounds rounds) and
  // answers the area to repaint, trimmed to the pane.
  Facet::Region update();
  // Paints the widgets that meet `dirty` (empty: the whole root) into the canvas.
  void paint(Canvas& canvas, const Facet::Region& dirty, ePaintMode mode = ePaintAll);
  // One window tick: posted calls, then the widget timers.
  void timerTick();

  // ---- Widget states.
  Widget* getHovered() const { return m_hovered; }
  Widget* getPressed() const { return m_pressed; }
  Widget* getFocus() const { return m_focus; }
  Widget* getPreviousFocus() const { return m_previousFocus; }
  Widget* getInput() const { return m_input; }
  bool isButtonHeld(int32_t button) const;
  void setHovered(Widget* widget);
  void setPressed(Widget* widget);
  // Focus goes to the nearest widget from `widget` upwards that takes focus.
  void setFocus(Widget* widget);
  // Tab and Shift+Tab: the focus goes to the next (or previous) widget of the focus chain, the
  // shown and enabled widgets that take focus in reading order (top to bottom, then left to
  // right), wrapping at either end. False when no widget takes focus.
  bool moveFocus(bool backward);
  // The window lost the keyboard focus: the focus widget is put aside (and loses its focus look)
  // until the window has the keyboard focus again, when it comes back if it is still shown.
  void suspendFocus();
  void resumeFocus();
  void setInput(Widget* widget);
  bool hasWindowFocus() const { return m_windowHasFocus; }
  void setWindowFocus(bool focused) { m_windowHasFocus = focused; }
  // The widget the pointer would hit at a pane point; null when none.
  Widget* hitTest(Facet::Point point, uint32_t eventType = 0);
  Widget* hitTestDrag(Facet::Point point, uint32_t eventType = 0);
  // Kept: how a tool watches every pointer move and leave of a pane (a design view, say); the
  // updater watches none.
  void setPointerHook(PointerHook hook) { m_pointerHook = std::move(hook); }
  // How the content follows the focus to show where the keyboard acts (one hook per pane).
  void setFocusHook(FocusHook hook) { m_focusHook = std::move(hook); }

  // ---- Requests (any thread for the flags).
  void setDirtyFlags(uint32_t bits)
  {
    m_dirtyFlags.fetch_or(bits);
    onTickWorkQueued();
  }
  uint32_t peekDirtyFlags() const { return m_dirtyFlags.load(std::memory_order_acquire); }
  // Runs `call` on the user-interface thread at the next tick; may be called from any thread.
  void post(std::function<void()> call);
  // Runs the calls posted so far, in order.
  void runPostedCalls();
  // Whether a tick would find work: dirty flags, an armed widget timer or a posted call. The
  // timers are the user-interface thread's; the flags and posted calls may come from any thread.
  bool hasTickWork() const;

  // ---- Timers.
  // Remaining ticks of the widget's timer; 0 when none is armed.
  int32_t getTimerTicks(const Widget* widget) const;
  size_t timerCount() const { return m_timers.size(); }
  int32_t autoRepeatDelay() const { return m_autoRepeatDelay; }
  int32_t autoRepeatInterval() const { return m_autoRepeatInterval; }

  float getPictureScale() const { return m_pictureScale; }

protected:
  // Called by the thread that queued work for the next tick (a dirty flag, a widget timer, a
  // posted call), after queuing it: a window that stopped ticking for want of work starts again.
  virtual void onTickWorkQueued() {}

private:
  friend class Widget;

  void setTimer(Widget* widget, int32_t ticks);
  // A widget left the pane: it keeps no state slot and no timer.
  void forgetWidget(Widget* widget);
  // A widget went out of view: it loses hover, press, focus and input; its timer stays.
  void forgetStates(Widget* widget);
  // Clears the input widget when it is `widget` or below it.
  void clearInputWithin(Widget* widget);
  // Answers whether a repaint was asked for in any round.
  bool runUpdateRounds(bool trackRepaint);
  void paintWidget(Widget& widget, Canvas& canvas, const Facet::Region& dirty);
  void runFrameTicks(Widget& widget);
  Widget* hitTestWidget(Widget& widget, Facet::Point point, uint32_t eventType, bool drag);
  Widget* hitTestAll(Facet::Point point, uint32_t eventType, bool drag);
  void addGeometryDamage(const Facet::Rect& rect) { m_geometryDamage.add(rect); }

  // Pointer dispatch.
  void onButton(const void* data);
  void onDrag(const void* data);
  void onMove(const void* data);
  void onWheelEvent(const void* data);
  void onPointerLeftWindow(const void* data);
  void moveHover(Widget* widget, Facet::Point point, uint32_t modifiers);
  void sendMouse(Widget* widget, uint32_t code, Facet::Point point, uint32_t modifiers);
  int32_t lowestHeldButton() const;
  bool onDragDropEvent(uint32_t type, void* data, void* source);

  Facet::Size m_size;
  std::shared_ptr<StyleSheet> m_styleSheet;
  Widget::Ptr m_root;
  std::vector<Widget::Ptr> m_overlays;
  Widget* m_hovered = nullptr;
  Widget* m_lastEntered = nullptr;
  Widget* m_pressed = nullptr;
  bool m_doubleClick = false;
  Widget* m_focus = nullptr;
  Widget* m_previousFocus = nullptr;
  Widget* m_suspendedFocus = nullptr; // while the window lacks the keyboard focus
  Widget* m_input = nullptr;
  bool m_windowHasFocus = false;
  std::array<bool, WidgetMouse::ButtonCount> m_buttonHeld{};
  Facet::Point m_lastPointer;
  std::array<int32_t, 2> m_wheelRemainder{}; // in wheel delta units, per axis
  std::atomic<uint32_t> m_dirtyFlags{0};
  std::map<Widget*, int32_t> m_timers;
  int32_t m_autoRepeatDelay = 5;
  int32_t m_autoRepeatInterval = 1;
  float m_pictureScale = 1.0f;
  PointerHook m_pointerHook;
  FocusHook m_focusHook;
  Widget* m_dragTarget = nullptr; // the widget the drag in progress is over
  Facet::Region m_geometryDamage; // pane coordinates, collected by the widget updates
  std::mutex m_postedMutex;
  std::vector<std::function<void()>> m_posted;
  std::atomic<bool> m_hasPosted{false};
};

} // namespace Kelo::Trellis
