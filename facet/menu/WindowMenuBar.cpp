// The menu bar operations of a window's facade, beside the rest of the menu bar.
#include "facet/menu/HMenu.h"
#include "facet/window/MenuBarFrame.h"
#include "facet/window/WindowBase.h"
#include "facet/window/WindowImpl.h"

namespace Kelo::Facet {

bool WindowBase::setMenuBar(std::shared_ptr<HMenuBar> menuBar)
{
  DETAIL::MenuBarFrame* frame = m_impl ? m_impl->menuBarFrame() : nullptr;
  if (!frame)
    return false;
  DETAIL::WindowImpl::BusyScope busy(m_impl);
  frame->setMenuBar(std::move(menuBar));
  return true;
}

std::shared_ptr<HMenuBar> WindowBase::menuBar() const
{
  DETAIL::MenuBarFrame* frame = m_impl ? m_impl->menuBarFrame() : nullptr;
  return frame ? frame->menuBar() : nullptr;
}

} // namespace Kelo::Facet
