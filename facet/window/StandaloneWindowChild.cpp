// The attached child of a standalone window, forwarded to the platform object.
#include "facet/window/StandaloneWindow.h"
#include "facet/window/WindowImpl.h"

namespace Kelo::Facet {

bool StandaloneWindow::attachChild(uintptr_t nativeChild, std::function<bool(int32_t)> acceptsWidth)
{
  return impl() && impl()->attachChild(nativeChild, std::move(acceptsWidth));
}

void StandaloneWindow::detachChild()
{
  if (impl())
    impl()->detachChild();
}

uintptr_t StandaloneWindow::attachedChild() const
{
  return impl() ? impl()->attachedChild() : 0;
}

bool StandaloneWindow::resizeAttachedChild(int32_t width, int32_t height)
{
  return impl() && impl()->resizeAttachedChild(width, height);
}

} // namespace Kelo::Facet
