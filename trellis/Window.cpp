/*
 * Runs a top-level window that paints a widget tree into an off-screen canvas. The constructor
 * records the user-interface thread and a shared cell pointing at the window. WindowCreated scales
 * and sizes the canvas, starts the ticks and registers the window in the accessible tree. Each
 * tick then runs timers and updates, paints the damage into the canvas and invalidates it, and an
 * idle tick stops the timer until onTickWorkQueued restarts it. The destructor and the
 * WindowDestroyed event both unregister and stop ticking.
 */
#include "trellis/Window.h"

#include "facet/draw/DeviceContext.h"
#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"
#include "facet/loop/EventTypes.h"
#include "trellis/accessibility/AccessibleApplication.h"

namespace Kelo::Trellis {

using StandaloneTrellisWindow = Window<Facet::StandaloneWindow>;

// The constructing thread becomes the interface thread, so onTickWorkQueued can tell direct
// wake-ups from posted ones only if the window is built on the user-interface thread.
StandaloneTrellisWindow::Window()
    : m_canvas(std::make_unique<BackgroundDrawingCanvas>()), m_self(std::make_shared<Window*>(this)),
      m_interfaceThread(std::this_thread::get_id())
{
}

StandaloneTrellisWindow::~Window()
{
  // Removing the window a second time, after a WindowDestroyed event, finds no model and removes
  // nothing; clearing the self cell makes any wake-up already posted do nothing.
  AccessibleApplication::windowDestroyed(*this);
  *m_self = nullptr;
  m_ticksPaused = false;
  stopTicks();
  m_canvas.reset();
}

void StandaloneTrellisWindow::startTicks()
{
  m_ticksPaused = false;
  // Already registered: clearing the paused flag is all a restart needs.
  if (m_timerEntry)
    return;
  if (Facet::Application* application = Facet::currentApplication())
    application->eventTimers().addEventTimer(this, m_timerEntry, 0, kTickPriority);
}

void StandaloneTrellisWindow::stopTicks()
{
  if (!m_timerEntry)
    return;
  if (Facet::Application* application = Facet::currentApplication())
    application->eventTimers().removeEventTimer(this, m_timerEntry);
  // Cleared even when there is no application, so isTicking reports false afterwards.
  m_timerEntry = nullptr;
}

bool StandaloneTrellisWindow::onEvent(uint32_t type, void* data, void* source)
{
  namespace E = Facet::EventType;
  // Unregistering and stopping come before the base handlers run; both base handlers always run
  // and either one's result counts as handled.
  if (type == E::WindowDestroyed) {
    AccessibleApplication::windowDestroyed(*this);
    m_ticksPaused = false;
    stopTicks();
    const bool handled = StandaloneWindow::onEvent(type, data, source);
    return WindowingPane::onEvent(type, data, source) || handled;
  }
  // The window base sees every other event first; only some cases below return its result.
  const bool windowHandled = StandaloneWindow::onEvent(type, data, source);
  switch (type) {
  case E::TimerTick: onTick(); return true;
  case E::WindowCreated:
    // The scale is set before the size pass, and onSizeChanged ends in a full refresh at that
    // scale.
    m_canvas->setScale(pictureScale());
    invalidateAll();
    startTicks();
    onSizeChanged();
    AccessibleApplication::windowCreated(*this);
    return true;
  case E::WindowSize: onSizeChanged(); return true;
  case E::WindowPaint:
    // Layered windows are presented from paintIntoCanvas and refresh instead, and a paint without
    // data presents nothing.
    if (!layered() && data)
      static_cast<Facet::tPaintData*>(data)->context->present(m_canvas->getPicture());
    return true;
  case E::WindowAboutToShow: refresh(); return true;
  case E::WindowScaleChanged:
    if (data)
      m_canvas->setScale(static_cast<Facet::tScaleChangedData*>(data)->pictureScale);
    refresh();
    return windowHandled;
  // Size queries are the window's business; the widgets never see them.
  case E::WindowMinMaxQuery:
  case E::WindowZoomQuery: return windowHandled;
  default: {
    // Everything not handled above reaches the widget tree through the pane.
    const bool paneHandled = WindowingPane::onEvent(type, data, source);
    // The window's focus shows in the accessible states, without a tick to carry it.
    if (type == E::WindowFocused || type == E::WindowUnfocused)
      AccessibleApplication::windowUpdated(*this);
    return paneHandled || windowHandled;
  }
  }
}

void StandaloneTrellisWindow::onTick()
{
  timerTick();
  // The update pass's damage joins whatever is still dirty from earlier ticks.
  m_dirty.add(update());
  if (!m_dirty.isEmpty()) {
    invalidateRegion(m_dirty);
    // Not forced, so a hidden layered window is painted but not presented.
    paintIntoCanvas(false);
  }
  AccessibleApplication::windowUpdated(*this);
  pauseTicksWhenIdle();
}

void StandaloneTrellisWindow::pauseTicksWhenIdle()
{
  // A window without area keeps its dirty region, since paintIntoCanvas returns before clearing
  // it, and so keeps ticking.
  if (hasTickWork() || !m_dirty.isEmpty())
    return;
  // Paused first, then checked again: work queued meanwhile by another thread is either seen here
  // or finds the window paused and wakes it.
  m_ticksPaused = true;
  if (hasTickWork()) {
    m_ticksPaused = false;
    return;
  }
  stopTicks();
}

void StandaloneTrellisWindow::onTickWorkQueued()
{
  // The load is a cheap check; the exchange lets only one of several concurrent wakers go on to
  // restart the ticks.
  if (!m_ticksPaused.load() || !m_ticksPaused.exchange(false))
    return;
  if (std::this_thread::get_id() == m_interfaceThread) {
    startTicks();
    return;
  }
  if (Facet::Application* application = Facet::currentApplication())
    application->post([self = m_self] {
      if (Window* window = *self)
        window->startTicks();
    });
}

void StandaloneTrellisWindow::onSizeChanged()
{
  // The pane and the canvas both take the client size, not the outer frame.
  const Facet::Size client = WindowBase::getSize(Facet::GeometryFlag::Client);
  Pane::setSize(client.width, client.height);
  m_canvas->setSize({client.width, client.height});
  refresh();
}

void StandaloneTrellisWindow::paintIntoCanvas(bool force)
{
  if (!hasArea())
    return;
  paint(*m_canvas, m_dirty, ePaintAll);
  m_dirty.clear();
  // With force false, a hidden layered window keeps its canvas unpresented.
  if (layered() && (isVisible() || force))
    presentLayered(m_canvas->getPicture());
}

void StandaloneTrellisWindow::refresh()
{
  m_dirty.add(update());
  if (!m_dirty.isEmpty())
    invalidateRegion(m_dirty);
  // Emptied after invalidating, so the paint below gets an empty region with ePaintAll; the second
  // clear drops whatever the paint leaves in it.
  m_dirty.clear();
  // Unlike paintIntoCanvas, a window without area still loses its dirty region here.
  if (!hasArea())
    return;
  paint(*m_canvas, m_dirty, ePaintAll);
  m_dirty.clear();
  // Presented whether or not the window is visible.
  if (layered())
    presentLayered(m_canvas->getPicture());
  AccessibleApplication::windowUpdated(*this);
}

} // namespace Kelo::Trellis
