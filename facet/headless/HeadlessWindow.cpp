/*
 * Stands in for a native window: a client rectangle, a Picture holding what was presented, and one
 * pending exposure rectangle that grows with each invalidate until processEvents or updateNow
 * reports it. The inject methods turn test input into IWindowEvents calls, with modifiers taken
 * from the platform's keyboard. Each window is in the platform's list from construction to
 * destruction, so platform.window(handle) shows whether a handler ended it.
 */
#include "facet/headless/HeadlessWindow.h"

#include "facet/headless/HeadlessPlatform.h"

#include <algorithm>
#include <cstring>

namespace Kelo::Facet::DETAIL {

namespace {
// The decoration a window manager would draw around a top-level window.
constexpr Rect kFrameExtents{2, 24, 2, 2};
constexpr int32_t kDefaultWidth = 640;
constexpr int32_t kDefaultHeight = 480;
constexpr int32_t kDefaultPosition = 100;

// Unlike Region's helper, both sides are checked, because invalidate passes clipped areas that may
// be empty.
Rect unite(const Rect& a, const Rect& b)
{
  if (a.isEmpty())
    return b;
  if (b.isEmpty())
    return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
} // namespace

HeadlessWindow::HeadlessWindow(HeadlessPlatform& platform, const tNativeWindowParameters& parameters,
                               IWindowEvents& events, uintptr_t handle)
    : m_platform(platform), m_events(events), m_handle(handle), m_kind(parameters.kind),
      m_className(parameters.className), m_title(parameters.title), m_fixedSize(parameters.fixedSize),
      m_layered(parameters.layered), m_parent(parameters.parent)
{
  const int32_t width = parameters.sizeGiven ? parameters.clientRect.width() : kDefaultWidth;
  const int32_t height = parameters.sizeGiven ? parameters.clientRect.height() : kDefaultHeight;
  const int32_t x = parameters.positionGiven ? parameters.clientRect.left : kDefaultPosition;
  const int32_t y = parameters.positionGiven ? parameters.clientRect.top : kDefaultPosition;
  m_client = Rect::fromSize(x, y, width, height);
  // Negative sizes are clamped to 0, and the picture is filled only when allocation succeeds: with
  // the background and its top byte set to 0xFF, or with 0 when there is no background.
  if (m_screen.allocate(uint32_t(std::max(width, 0)), uint32_t(std::max(height, 0)), true))
    m_screen.fill(parameters.hasBackground ? 0xFF000000 | parameters.background : 0);
  m_platform.windowCreated(this);
  // The window it sits in hears of its presses.
  if (m_parent) {
    m_parentHandle = m_parent->handle();
    // Only a parent that is a live window of this platform records the child; injectButton later
    // finds it again by the stored handle.
    if (HeadlessWindow* parent = m_platform.window(m_parentHandle))
      parent->m_watchedChildren.insert(m_handle);
  }
}

HeadlessWindow::~HeadlessWindow()
{
  m_platform.windowDestroyed(this);
}

void HeadlessWindow::setIcon(const Picture& icon)
{
  if (!icon.hasPixels())
    return;
  m_icon.allocate(icon.width(), icon.height(), true);
  std::memcpy(m_icon.pixels(), icon.pixels(), size_t(icon.width()) * icon.height() * 4);
}

void HeadlessWindow::show(bool visible)
{
  // Only the first show exposes the whole client area; hiding and showing again does not.
  const bool first = visible && !m_everShown;
  m_visible = visible;
  if (first) {
    m_everShown = true;
    invalidate({0, 0, m_client.width(), m_client.height()});
  }
}

void HeadlessWindow::maximise()
{
  m_state = eWindowStateMaximised;
}

Rect HeadlessWindow::frameExtents() const
{
  // Only normal and overlay windows get margins. The four fields of kFrameExtents are the widths
  // of the left, top, right and bottom borders, not a rectangle: client (100, 100, 740, 580) has
  // frame (98, 76, 742, 582).
  const bool decorated = m_kind == eNormalWindow || m_kind == eOverlayWindow;
  return decorated ? kFrameExtents : Rect{};
}

Rect HeadlessWindow::frame(bool client) const
{
  if (client)
    return m_client;
  const Rect e = frameExtents();
  return {m_client.left - e.left, m_client.top - e.top, m_client.right + e.right, m_client.bottom + e.bottom};
}

void HeadlessWindow::move(int32_t x, int32_t y, bool client)
{
  // A frame position becomes the client origin: move(0, 0, false) on a normal window puts the
  // client at (2, 24).
  if (!client) {
    x += frameExtents().left;
    y += frameExtents().top;
  }
  m_client = Rect::fromSize(x, y, m_client.width(), m_client.height());
}

void HeadlessWindow::resize(int32_t width, int32_t height, bool client)
{
  // Example: resize(644, 506, false) on a normal window asks for a 640 x 480 client.
  if (!client) {
    const Rect e = frameExtents();
    width -= e.left + e.right;
    height -= e.top + e.bottom;
  }
  // Limits apply only when positive, and the maximum is applied after the minimum, so it wins when
  // they conflict.
  if (m_minWidth > 0)
    width = std::max(width, m_minWidth);
  if (m_minHeight > 0)
    height = std::max(height, m_minHeight);
  if (m_maxWidth > 0)
    width = std::min(width, m_maxWidth);
  if (m_maxHeight > 0)
    height = std::min(height, m_maxHeight);
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == m_client.width() && height == m_client.height())
    return;
  m_client = Rect::fromSize(m_client.left, m_client.top, width, height);
  Picture resized;
  if (resized.allocate(uint32_t(width), uint32_t(height), true)) {
    resized.fill(0);
    // The old picture's top-left overlap is kept, and the rest of the new area is 0.
    const uint32_t w = std::min(resized.width(), m_screen.width());
    for (uint32_t row = 0; row < std::min(resized.height(), m_screen.height()); ++row)
      std::memcpy(resized.row(row), m_screen.row(row), size_t(w) * 4);
    m_screen.allocate(uint32_t(width), uint32_t(height), true);
    std::memcpy(m_screen.pixels(), resized.pixels(), size_t(width) * size_t(height) * 4);
  }
  m_events.windowResized(width, height, m_state);
  invalidate({0, 0, width, height});
}

void HeadlessWindow::setSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight)
{
  m_minWidth = minWidth;
  m_minHeight = minHeight;
  m_maxWidth = maxWidth;
  m_maxHeight = maxHeight;
}

void HeadlessWindow::invalidate(const Rect& area)
{
  // Areas are in client coordinates and are clipped to the client size. The pending area is one
  // bounding box, so invalidating (0,0,10,10) and (90,90,100,100) reports (0,0,100,100).
  const Rect visible = area.intersected({0, 0, m_client.width(), m_client.height()});
  m_pending = unite(m_pending, visible);
}

void HeadlessWindow::updateNow()
{
  reportPendingExposures();
}

void HeadlessWindow::reportPendingExposures()
{
  // A hidden window keeps its pending area until it is shown again.
  if (m_pending.isEmpty() || !m_visible)
    return;
  const Rect area = m_pending;
  // The area is cleared before the call, so areas the exposure handler invalidates wait for the
  // next report instead of being lost.
  m_pending = {};
  m_events.windowExposed(area, true);
}

void HeadlessWindow::present(const Picture& picture, const Rect& source, int32_t x, int32_t y)
{
  // Only the part landing on the screen picture is copied, and the source column shifts by what
  // was clipped: source (10, 10, 50, 50) at x = -5 copies from source column 15 into screen column
  // 0.
  const Rect target = Rect::fromSize(x, y, source.width(), source.height())
                          .intersected({0, 0, int32_t(m_screen.width()), int32_t(m_screen.height())});
  for (int32_t row = target.top; row < target.bottom; ++row) {
    const uint32_t* from = picture.row(uint32_t(source.top + row - y)) + source.left + (target.left - x);
    std::memcpy(m_screen.row(uint32_t(row)) + target.left, from, size_t(target.width()) * 4);
  }
}

void HeadlessWindow::presentLayered(const uint32_t* premultiplied, uint32_t width, uint32_t height)
{
  // Replaces the picture wholesale and takes its size as the client size; a failed allocation
  // changes nothing.
  if (!m_screen.allocate(width, height, true))
    return;
  std::memcpy(m_screen.pixels(), premultiplied, size_t(width) * height * 4);
  m_client = Rect::fromSize(m_client.left, m_client.top, int32_t(width), int32_t(height));
}

uint32_t HeadlessWindow::dpi() const
{
  return m_platform.dpi();
}

void HeadlessWindow::injectKey(uint32_t keyCode, bool pressed, bool repeat)
{
  std::string text, dead;
  const tKeyStroke stroke = m_platform.keyboard().stroke(keyCode, pressed, repeat, text, dead);
  // The handle and platform are copied first because windowKey may destroy this window, and the
  // lookup afterwards shows whether it still lives.
  const uintptr_t handle = m_handle;
  HeadlessPlatform& platform = m_platform;
  m_events.windowKey(stroke);
  if (platform.window(handle) != this)
    return; // the key closed it
  // A dead key's character takes precedence; text is reported only when no dead key was struck.
  if (!dead.empty())
    m_events.windowDeadKey(dead);
  else if (!text.empty())
    m_events.windowText(text);
}

void HeadlessWindow::injectButton(int32_t x, int32_t y, int button, bool pressed, uint32_t time)
{
  const uintptr_t handle = m_handle;
  HeadlessPlatform& platform = m_platform;
  tPointerButton event;
  event.x = x;
  event.y = y;
  event.button = button;
  event.pressed = pressed;
  event.time = time;
  event.modifiers = m_platform.keyboard().modifiers();
  // Only presses reach the parent, and they reach it before this window's own event.
  if (pressed && m_parentHandle != 0) {
    if (HeadlessWindow* parent = m_platform.window(m_parentHandle))
      parent->childButtonPressed(m_handle, button);
    // The parent's handling may have ended this window.
    if (platform.window(handle) != this)
      return;
  }
  m_events.windowButton(event);
}

void HeadlessWindow::injectMotion(int32_t x, int32_t y)
{
  m_events.windowPointerMoved(x, y, m_platform.keyboard().modifiers());
}

void HeadlessWindow::injectWheel(int32_t x, int32_t y, int button)
{
  // Buttons 4 and 7 give +120, and 5 and 6 give -120. 6 and 7 scroll horizontally, and any other
  // button counts as vertical -120.
  const bool horizontal = button == 6 || button == 7;
  const int32_t delta = (button == 4 || button == 7) ? 120 : -120;
  m_events.windowWheel(x, y, delta, horizontal, m_platform.keyboard().modifiers());
}

void HeadlessWindow::injectLeave()
{
  m_events.windowPointerLeft(m_platform.keyboard().modifiers());
}

void HeadlessWindow::injectRawMotion(double dx, double dy)
{
  // Dropped unless raw motion was enabled on this window.
  if (m_rawMotion)
    m_events.windowRawMotion(dx, dy, m_platform.keyboard().modifiers());
}

void HeadlessWindow::injectCloseRequest()
{
  m_events.windowCloseRequested();
}

} // namespace Kelo::Facet::DETAIL
