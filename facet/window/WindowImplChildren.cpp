// Child windows seen from the platform object: presses in them as non-client mouse events, and
// the attached child that follows the window's width.
#include "facet/loop/EventTypes.h"
#include "facet/window/WindowImpl.h"

namespace Kelo::Facet::DETAIL {

void WindowImpl::windowChildButtonPressed(int button, uint32_t modifiers)
{
  if (!m_nonClientMouseEvents || inputBlocked())
    return;
  // No position: the press was in another window, whose coordinates mean nothing here.
  tMouseButtonData data{-1, -1, modifiers & Modifier::Mask, button, 1};
  sendEvent(EventType::MouseButton, &data, false);
}

bool WindowImpl::attachChild(uintptr_t child, std::function<bool(int32_t)> acceptsWidth)
{
  if (!m_native || child == 0 || m_native->childSize(child) == Size{})
    return false;
  detachChild();
  m_attachedChild = tAttachedChild{child, std::move(acceptsWidth)};
  // A child whose owner keeps its presses stays attached; its presses are just not reported.
  m_native->watchChildButtons(child, true);
  return true;
}

void WindowImpl::detachChild()
{
  if (!m_attachedChild)
    return;
  if (m_native)
    m_native->watchChildButtons(m_attachedChild->handle, false);
  m_attachedChild.reset();
}

bool WindowImpl::resizeAttachedChild(int32_t width, int32_t /*height: the child keeps its own*/)
{
  if (!m_attachedChild || !m_native)
    return false;
  if (m_attachedChild->acceptsWidth && !m_attachedChild->acceptsWidth(width))
    return false;
  const Size current = m_native->childSize(m_attachedChild->handle);
  if (current == Size{} || !m_native->resizeChild(m_attachedChild->handle, width, current.height))
    return false;
  tSizeData size{eWindowStateNormal};
  sendEvent(EventType::WindowSize, &size, false);
  return true;
}

} // namespace Kelo::Facet::DETAIL
