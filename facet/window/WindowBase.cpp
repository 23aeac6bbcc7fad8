/*
 * Implements the facade side of a window: nearly every method checks for a platform object, often
 * also its native window, and forwards, answering a neutral value without one. Geometry methods
 * convert between logical and physical pixels by dividing or multiplying by the impl's coordinate
 * scale, chosen for client or outer frame by the flags. Each edge is rounded with lround. The
 * destructor gives the platform object its last notice through facadeGone.
 */
#include "facet/window/WindowBase.h"

#include "facet/geometry/Region.h"
#include "facet/picture/Picture.h"
#include "facet/window/WindowImpl.h"
#include "orbis/ResourceStream.h"
#include "orbis/Resources.h"

#include <cmath>

namespace Kelo::Facet {

namespace {
constexpr char kIconResourceType[] = "ICON";

// Rounds half away from zero: 1.5 becomes 2 and −1.5 becomes −2.
int32_t roundScaled(double value)
{
  return static_cast<int32_t>(std::lround(value));
}
} // namespace

WindowBase::~WindowBase()
{
  // Cleared before facadeGone so anything it triggers sees this facade already detached;
  // facadeGone deletes the platform object now, or later while one of its events runs.
  DETAIL::WindowImpl* impl = m_impl;
  m_impl = nullptr;
  if (impl)
    impl->facadeGone();
}

bool WindowBase::create(const WindowCreationParameters& parameters, eWindowKind kind)
{
  if (!DETAIL::WindowImpl::create(*this, parameters, kind))
    return false;
  // Recorded only after creation succeeded, so focusRoot never walks to the parent of a failed
  // window.
  m_parentWindow = parameters.parent;
  return true;
}

void WindowBase::setCursor(eCursor cursor)
{
  if (m_impl)
    m_impl->setCursor(cursor);
}

void WindowBase::resetCursor()
{
  if (m_impl)
    m_impl->resetCursor();
}

bool WindowBase::isVisible() const
{
  return m_impl && m_impl->native() && m_impl->native()->isVisible();
}

void WindowBase::setVisible(bool visible)
{
  if (m_impl)
    m_impl->setVisible(visible);
}

void WindowBase::setTitle(std::string_view utf8)
{
  if (m_impl)
    m_impl->setTitle(utf8);
}

void WindowBase::setModified(bool modified)
{
  if (m_impl)
    m_impl->setModified(modified);
}

void WindowBase::setIcon(uint32_t resourceId)
{
  if (!m_impl || !m_impl->native())
    return;
  // A missing icon leaves the icon as it is.
  if (!Orbis::findResource(Orbis::programModule(), kIconResourceType, resourceId))
    return;
  Orbis::ResourceStream stream;
  Picture icon;
  // The icon changes only when the resource both opens and loads as a picture.
  if (stream.open(Orbis::programModule(), resourceId, kIconResourceType) && icon.load(stream, true))
    m_impl->native()->setIcon(icon);
}

void WindowBase::raise()
{
  if (m_impl && m_impl->native())
    m_impl->native()->raise();
}

void WindowBase::destroy()
{
  if (m_impl)
    m_impl->destroy();
}

void WindowBase::maximise()
{
  if (m_impl && m_impl->native())
    m_impl->native()->maximise();
}

void WindowBase::minimise()
{
  if (m_impl && m_impl->native())
    m_impl->native()->minimise();
}

void WindowBase::restore()
{
  if (m_impl && m_impl->native())
    m_impl->native()->restore();
}

void WindowBase::toggleZoom()
{
  if (m_impl)
    m_impl->toggleZoom();
}

bool WindowBase::isMaximised() const
{
  return m_impl && m_impl->native() && m_impl->native()->isMaximised();
}

bool WindowBase::isMinimised() const
{
  return m_impl && m_impl->native() && m_impl->native()->isMinimised();
}

bool WindowBase::isNormal() const
{
  return m_impl && m_impl->native() && !isMaximised() && !isMinimised();
}

bool WindowBase::isZoomed() const
{
  return m_impl && m_impl->isZoomed();
}

void WindowBase::invalidateAll()
{
  if (m_impl)
    m_impl->invalidateAll();
}

void WindowBase::invalidate(const Rect& logical)
{
  if (m_impl)
    m_impl->invalidate(logical);
}

void WindowBase::invalidateRegion(const Region& logical)
{
  if (m_impl)
    m_impl->invalidateRegion(logical);
}

void WindowBase::updateNow()
{
  if (m_impl && m_impl->native())
    m_impl->native()->updateNow();
}

void WindowBase::setParent(WindowBase* parent)
{
  // Without a native window neither the native parent nor m_parentWindow changes; a parent without
  // a platform object detaches the native window while the facade still records that parent.
  if (m_impl && m_impl->native()) {
    m_impl->native()->setParent(parent && parent->m_impl ? parent->m_impl->native() : nullptr);
    m_parentWindow = parent;
  }
}

Rect WindowBase::getFrame(uint32_t flags) const
{
  if (!m_impl)
    return {};
  // The impl answers in physical pixels; logical results divide each edge by the scale. Example:
  // scale 1.5 and physical left 301 give 200.67, rounded to 201.
  const Rect physical = m_impl->frame(flags);
  if ((flags & GeometryFlag::Physical) != 0)
    return physical;
  const double s = m_impl->coordinateScale((flags & GeometryFlag::Client) != 0);
  return {roundScaled(physical.left / s), roundScaled(physical.top / s), roundScaled(physical.right / s),
          roundScaled(physical.bottom / s)};
}

void WindowBase::setFrame(const Rect& rect, uint32_t flags)
{
  // Two separate calls to the platform object, position first, each converted with the same flags.
  setPosition({rect.left, rect.top}, flags);
  setSize({rect.width(), rect.height()}, flags);
}

Point WindowBase::getPosition(uint32_t flags) const
{
  const Rect frame = getFrame(flags);
  return {frame.left, frame.top};
}

void WindowBase::setPosition(Point point, uint32_t flags)
{
  if (!m_impl)
    return;
  if ((flags & GeometryFlag::Physical) == 0) {
    const double s = m_impl->coordinateScale((flags & GeometryFlag::Client) != 0);
    // Logical to physical multiplies: at scale 1.25, point (100, 50) becomes (125, 63), since 62.5
    // rounds up.
    point = {roundScaled(point.x * s), roundScaled(point.y * s)};
  }
  m_impl->movePhysical(point, (flags & GeometryFlag::Client) != 0);
}

Point WindowBase::getPositionPhysical(uint32_t flags) const
{
  // Reads the impl's frame directly, with no logical conversion whatever the Physical bit says.
  const Rect frame = m_impl ? m_impl->frame(flags) : Rect{};
  return {frame.left, frame.top};
}

void WindowBase::movePhysical(Point point, bool client)
{
  if (m_impl)
    m_impl->movePhysical(point, client);
}

Size WindowBase::getSize(uint32_t flags) const
{
  const Rect frame = getFrame(flags);
  return {frame.width(), frame.height()};
}

void WindowBase::setSize(Size size, uint32_t flags)
{
  if (!m_impl)
    return;
  if ((flags & GeometryFlag::Physical) == 0) {
    const double s = m_impl->coordinateScale((flags & GeometryFlag::Client) != 0);
    // Width and height are scaled on their own: a logical width of 101 at 1.5 becomes 152.
    size = {roundScaled(size.width * s), roundScaled(size.height * s)};
  }
  m_impl->resizePhysical(size, (flags & GeometryFlag::Client) != 0);
}

Size WindowBase::getSizePhysical(uint32_t flags) const
{
  const Rect frame = m_impl ? m_impl->frame(flags) : Rect{};
  return {frame.width(), frame.height()};
}

void WindowBase::resizePhysical(Size size, bool client)
{
  if (m_impl)
    m_impl->resizePhysical(size, client);
}

float WindowBase::pictureScale() const
{
  return m_impl ? m_impl->pictureScale() : 1.0f;
}

float WindowBase::coordinateScale() const
{
  return m_impl ? m_impl->coordinateScale() : 1.0f;
}

bool WindowBase::getPlacement(tWindowPlacement& placement) const
{
  return m_impl && m_impl->getPlacement(placement);
}

void WindowBase::setPlacement(const tWindowPlacement& placement)
{
  if (m_impl)
    m_impl->setPlacement(placement);
}

void WindowBase::enterFullScreen()
{
  if (m_impl && m_impl->native())
    m_impl->native()->setFullScreen(true);
}

bool WindowBase::isFullScreen() const
{
  return m_impl && m_impl->native() && m_impl->native()->isFullScreen();
}

void WindowBase::leaveFullScreen()
{
  if (m_impl && m_impl->native())
    m_impl->native()->setFullScreen(false);
}

Rect WindowBase::clientRectToScreen(const Rect& logical) const
{
  if (!m_impl || !m_impl->native())
    return {};
  // Each logical edge is scaled and then offset by the native client origin. Example: client
  // origin (400, 300) at scale 2 maps logical (10, 5) to (420, 310).
  const double s = m_impl->coordinateScale();
  const Rect client = m_impl->native()->frame(true);
  return {client.left + roundScaled(logical.left * s), client.top + roundScaled(logical.top * s),
          client.left + roundScaled(logical.right * s), client.top + roundScaled(logical.bottom * s)};
}

Point WindowBase::clientPointToScreen(Point logical) const
{
  const Rect r = clientRectToScreen({logical.x, logical.y, logical.x, logical.y});
  return {r.left, r.top};
}

Point WindowBase::screenPointToClient(Point physical) const
{
  if (!m_impl || !m_impl->native())
    return {};
  const double s = m_impl->coordinateScale();
  const Rect client = m_impl->native()->frame(true);
  // Subtracts the client origin before dividing by the scale, the reverse order of
  // clientRectToScreen.
  return {roundScaled((physical.x - client.left) / s), roundScaled((physical.y - client.top) / s)};
}

void WindowBase::focus()
{
  if (m_impl && m_impl->native())
    m_impl->native()->focus();
}

bool WindowBase::focusRoot()
{
  // Follows m_parentWindow only, so a window whose parent was never recorded focuses itself.
  WindowBase* root = this;
  while (root->m_parentWindow)
    root = root->m_parentWindow;
  root->focus();
  return true;
}

void WindowBase::setPointerPosition(Point screen)
{
  if (m_impl && m_impl->native())
    m_impl->native()->warpPointer(screen.x, screen.y);
}

void WindowBase::beginRawMouse()
{
  if (m_impl)
    m_impl->beginRawMouse();
}

void WindowBase::endRawMouse()
{
  if (m_impl)
    m_impl->endRawMouse();
}

void WindowBase::setNonClientMouseEvents(bool on)
{
  if (m_impl)
    m_impl->setNonClientMouseEvents(on);
}

bool WindowBase::isDpiAware() const
{
  return m_impl && m_impl->dpiAware();
}

uint32_t WindowBase::dpi() const
{
  // 96 without a native window, the DPI at which the scale is 1.
  return m_impl && m_impl->native() ? m_impl->native()->dpi() : 96;
}

uintptr_t WindowBase::nativeHandle() const
{
  return m_impl && m_impl->native() ? m_impl->native()->handle() : 0;
}

void WindowBase::presentLayered(const Picture& picture)
{
  // Ignored unless the window was created with eLayered.
  if (m_impl && m_layered)
    m_impl->presentLayered(picture);
}

} // namespace Kelo::Facet
