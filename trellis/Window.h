#pragma once
// A top-level window that shows a widget tree: on every timer tick it runs the pane's timers and
// update pass, paints the damaged area into its canvas at once and marks the same area of the
// native window invalid; the system's paint then only presents the canvas. Size and display-scale
// changes resize the canvas and repaint everything.
//
// A tick that leaves no work behind (no dirty flag, armed widget timer or posted call) stops the
// ticks, so that an idle window never wakes the process; queuing work starts them again, from the
// user-interface thread at once and from any other thread through the application's posting
// service.
//
// The window's event handler is also the pane's, so events that reach the pane directly take the
// same path.

#include "facet/geometry/Region.h"
#include "facet/loop/EventTimerManager.h"
#include "facet/window/StandaloneWindow.h"
#include "trellis/WindowingPane.h"
#include "trellis/paint/BackgroundDrawingCanvas.h"

#include <atomic>
#include <memory>
#include <thread>

namespace Kelo::Trellis {

template <class TWindowBase> class Window;

template <> class Window<Facet::StandaloneWindow> : public Facet::StandaloneWindow, public WindowingPane {
public:
  // Priority of the window's tick among the application's event timers.
  static constexpr int32_t kTickPriority = -10;

  Window();
  // Stops the ticks; the canvas goes with the window.
  ~Window() override;

  bool onEvent(uint32_t type, void* data, void* source) override;
  Facet::WindowBase* getWindow() const override { return const_cast<Window*>(this); }

  // Paints the collected dirty region into the canvas; a layered window that is visible (or any
  // layered window with `force`) presents it at once. Nothing while the pane has no area.
  void paintIntoCanvas(bool force);
  // Collects and invalidates what changed, then repaints the whole tree into the canvas.
  void refresh();

  BackgroundDrawingCanvas& getCanvas() { return *m_canvas; }
  bool isTicking() const { return m_timerEntry != nullptr; }

protected:
  void onTickWorkQueued() override;

private:
  bool hasArea() const { return Pane::getSize().width > 0 && Pane::getSize().height > 0; }
  void startTicks();
  void stopTicks();
  void onTick();
  void pauseTicksWhenIdle();
  void onSizeChanged();

  Facet::EventTimerEntry* m_timerEntry = nullptr;
  std::unique_ptr<BackgroundDrawingCanvas> m_canvas;
  Facet::Region m_dirty;
  // Set while the ticks are stopped for want of work (not while the window has none at all).
  std::atomic<bool> m_ticksPaused{false};
  // This window while it lives, for wake-ups posted from other threads; read and cleared only on
  // the user-interface thread.
  std::shared_ptr<Window*> m_self;
  std::thread::id m_interfaceThread;
};

} // namespace Kelo::Trellis
