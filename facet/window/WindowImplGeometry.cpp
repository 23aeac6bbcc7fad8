// Geometry of the platform object: frames, moves with reachability, placement, raw mouse.
#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"
#include "facet/loop/EventTypes.h"
#include "facet/window/MenuBarFrame.h"
#include "facet/window/WindowImpl.h"
#include "facet/window/WindowReachability.h"

#include <algorithm>

namespace Kelo::Facet::DETAIL {

namespace {
constexpr int32_t kReachableWidth = 250;
constexpr int32_t kNotGiven = -9999;

std::vector<Screen> currentScreens()
{
  Application* application = currentApplication();
  return application ? application->screens() : std::vector<Screen>{};
}

bool onScreen(Point point, const std::vector<Screen>& screens)
{
  for (const auto& screen : screens) {
    const Rect& r = screen.monitor;
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
      return true;
  }
  return false;
}
} // namespace

// Any bit in the low byte of the flags asks the native window for its client rectangle. A child's
// frame is moved up by the parent's strip height, which undoes the shift that movePhysical adds.
Rect WindowImpl::frame(uint32_t flags) const
{
  if (!m_native)
    return {};
  const Rect frame = m_native->frame((flags & 0xFF) != 0);
  return m_hasNativeParent ? frame.translated(0, -parentStripHeight()) : frame;
}

int32_t WindowImpl::parentStripHeight() const
{
  // A child's position counts from its parent's client area, below the parent's menu bar strip.
  const WindowBase* parent = m_facade ? m_facade->m_parentWindow : nullptr;
  const MenuBarFrame* frame = parent && parent->impl() ? parent->impl()->menuBarFrame() : nullptr;
  return frame ? frame->stripHeight() : 0;
}

// A child is placed inside its parent, below the strip, and is not checked for reachability. For a
// top-level window, a client point becomes an outer point by subtracting the frame extents:
// extents left 8 and top 31 turn client (100, 100) into (92, 69).
void WindowImpl::movePhysical(Point point, bool client)
{
  if (!m_native)
    return;
  if (m_hasNativeParent) {
    m_native->move(point.x, point.y + parentStripHeight(), client);
    return;
  }
  const Rect extents = m_native->frameExtents();
  if (client) {
    point.x -= extents.left;
    point.y -= extents.top;
  }
  const Rect outer = m_native->frame(false);
  // At least kReachableWidth of width is handed to makeReachable, even for narrower windows.
  point = makeReachable(point, std::max(kReachableWidth, outer.width()), currentScreens());
  m_native->move(point.x, point.y, false);
}

void WindowImpl::resizePhysical(Size size, bool client)
{
  if (!m_native)
    return;
  // The state is read before resizing. Only a window that was maximised or minimised hears
  // WindowSize with eWindowStateNormal.
  const bool normal = !m_native->isMaximised() && !m_native->isMinimised();
  m_native->resize(size.width, size.height, client);
  if (!normal) {
    tSizeData state{eWindowStateNormal};
    sendEvent(EventType::WindowSize, &state, false);
  }
}

bool WindowImpl::getPlacement(tWindowPlacement& placement) const
{
  if (!m_native)
    return false;
  placement = {};
  // Minimised is tested before maximised; setPlacement reads the same codes.
  placement.showState = !m_native->isVisible() ? 0 : m_native->isMinimised() ? 2 : m_native->isMaximised() ? 3 : 1;
  const Rect outer = m_native->frame(false);
  const Rect client = m_native->frame(true);
  // The position is the outer frame's, but the size is the client's, which matches how
  // setPlacement resizes the client and moves the outer frame.
  placement.normalPosition = {outer.left, outer.top};
  placement.clientSize = {client.width(), client.height()};
  placement.layer = 0;
  placement.windowsAbove = 0;
  return true;
}

void WindowImpl::setPlacement(const tWindowPlacement& placement)
{
  if (!m_native)
    return;
  const std::vector<Screen> screens = currentScreens();
  Rect all{0, 0, 1, 1};
  if (Application* application = currentApplication())
    all = application->screensUnion();
  const bool sizeGiven = placement.clientSize.width >= 0 && placement.clientSize.height >= 0 &&
                         placement.clientSize.width <= all.width() && placement.clientSize.height <= all.height();
  // Either coordinate below kNotGiven leaves the position unchanged; kNotGiven itself still counts
  // as given.
  const bool positionGiven = placement.normalPosition.x >= kNotGiven && placement.normalPosition.y >= kNotGiven;

  // The resize comes before the move, so the top-right check below uses the new width.
  if (sizeGiven)
    m_native->resize(placement.clientSize.width, placement.clientSize.height, true);
  if (positionGiven) {
    Point position = placement.normalPosition;
    const Rect outer = m_native->frame(false);
    const Point topRight{position.x + outer.width() - 1, position.y};
    // The position stays if its top-left or top-right pixel lies on a monitor. Otherwise it goes
    // to the top-left of the work area of the screen placementScreen chooses, or stays as given
    // when that returns null.
    if (!onScreen(position, screens) && !onScreen(topRight, screens)) {
      if (const Screen* screen = placementScreen(position, screens))
        position = {screen->work.left, screen->work.top};
    }
    m_native->move(position.x, position.y, false);
  }
  switch (placement.showState) {
  case 0: m_native->show(false); break;
  case 2: m_native->minimise(); break;
  case 3: m_native->maximise(); break;
  // Code 1 and any unknown code restore the window.
  default: m_native->restore(); break;
  }
}

void WindowImpl::beginRawMouse()
{
  if (!m_native)
    return;
  // The result only records whether raw motion is on; the pointer grab and capture happen either
  // way.
  m_rawMouse = m_native->setRawMotion(true);
  m_native->grabPointer(true);
  m_captured = true;
}

void WindowImpl::endRawMouse()
{
  if (m_native) {
    m_native->setRawMotion(false);
    m_native->grabPointer(false);
  }
  m_rawMouse = false;
  m_captured = false;
}

} // namespace Kelo::Facet::DETAIL
