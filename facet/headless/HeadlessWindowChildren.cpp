// Child windows of a headless window by handle: this program's own headless windows created
// inside it, and foreign windows scripted by tests (HeadlessPlatform::addForeignWindow).
#include "facet/headless/HeadlessPlatform.h"
#include "facet/headless/HeadlessWindow.h"

namespace Kelo::Facet::DETAIL {

// Handles come from m_nextHandle, which is incremented on each call. The entry records the
// parent's handle, the size, and whether the foreign window keeps its own button presses.
uintptr_t HeadlessPlatform::addForeignWindow(uintptr_t parent, Size size, bool keepsButtons)
{
  const uintptr_t handle = m_nextHandle++;
  m_foreignWindows[handle] = {parent, size, keepsButtons};
  return handle;
}

HeadlessPlatform::tForeignWindow* HeadlessPlatform::foreignWindow(uintptr_t handle)
{
  // The result points into the map, and resizeChild writes the new size through it; unknown
  // handles give null.
  const auto found = m_foreignWindows.find(handle);
  return found == m_foreignWindows.end() ? nullptr : &found->second;
}

void HeadlessPlatform::injectForeignButton(uintptr_t handle, int button)
{
  const tForeignWindow* foreign = foreignWindow(handle);
  // Presses in an unknown handle, or in a foreign window that keeps its buttons, are swallowed
  // here.
  if (!foreign || foreign->keepsButtons)
    return;
  // The press reaches the parent only if the parent is one of this program's headless windows, and
  // that window reports it only if it watches the child.
  if (HeadlessWindow* parent = window(foreign->parent))
    parent->childButtonPressed(handle, button);
}

bool HeadlessWindow::watchChildButtons(uintptr_t child, bool watch)
{
  // Unwatching always returns true, even for a handle that was never watched.
  if (!watch) {
    // This program's own children stay watched for as long as they live.
    if (!m_platform.window(child))
      m_watchedChildren.erase(child);
    return true;
  }
  const HeadlessWindow* own = m_platform.window(child);
  const HeadlessPlatform::tForeignWindow* foreign = m_platform.foreignWindow(child);
  // Only direct children count: own windows by m_parentHandle, foreign windows by their recorded
  // parent.
  const bool isChild = (own && own->m_parentHandle == m_handle) || (foreign && foreign->parent == m_handle);
  if (!isChild || (foreign && foreign->keepsButtons))
    return false;
  // Watching the same child twice is harmless, since the set keeps one entry.
  m_watchedChildren.insert(child);
  return true;
}

void HeadlessWindow::childButtonPressed(uintptr_t child, int button)
{
  // The press is reported with the keyboard's modifiers as they are now; presses from children
  // that are not watched are dropped.
  if (m_watchedChildren.count(child) != 0)
    m_events.windowChildButtonPressed(button, m_platform.keyboard().modifiers());
}

Size HeadlessWindow::childSize(uintptr_t child) const
{
  if (const HeadlessWindow* own = m_platform.window(child); own && own->m_parentHandle == m_handle)
    return {own->m_client.width(), own->m_client.height()};
  if (const auto* foreign = m_platform.foreignWindow(child); foreign && foreign->parent == m_handle)
    return foreign->size;
  // A handle that is not a child of this window gives an empty Size.
  return {};
}

bool HeadlessWindow::resizeChild(uintptr_t child, int32_t width, int32_t height)
{
  // A width or height below 1 is refused before the child is looked up.
  if (width < 1 || height < 1)
    return false;
  if (HeadlessWindow* own = m_platform.window(child); own && own->m_parentHandle == m_handle) {
    // Own children go through resize with client set, so their client rectangle takes the new
    // size; foreign children only store it.
    own->resize(width, height, true);
    return true;
  }
  if (auto* foreign = m_platform.foreignWindow(child); foreign && foreign->parent == m_handle) {
    foreign->size = {width, height};
    return true;
  }
  return false;
}

} // namespace Kelo::Facet::DETAIL
