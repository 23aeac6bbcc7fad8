#include "facet/window/WindowImpl.h"

#include "facet/dragdrop/DropTarget.h"
#include "facet/window/MenuBarFrame.h"

#include "facet/Platform.h"
#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"
#include "facet/loop/EventTypes.h"
#include "facet/picture/Picture.h"
#include "facet/window/WindowReachability.h"
#include "orbis/Resources.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace Kelo::Facet::DETAIL {

namespace {
// A window being created: nested creations are refused.
bool creationUnderway = false;
WindowImpl* modal = nullptr;
bool platformDialog = false;
// Windows of this program that are active now.
int activeWindows = 0;
// Every platform object alive, so that Exit can end their native windows before the display.
// Never destroyed: objects with static storage may still remove themselves at exit, and the
// order of static destructors would otherwise decide whether the registry is still there.
std::vector<WindowImpl*>& liveImpls()
{
  static auto* impls = new std::vector<WindowImpl*>;
  return *impls;
}
std::array<std::string, kWindowKindCount> classNames;

int32_t scaled(int32_t value, float scale)
{
  return static_cast<int32_t>(std::lround(double(value) * scale));
}
} // namespace

WindowImpl* modalWindow()
{
  return modal;
}

void setModalWindow(WindowImpl* window)
{
  modal = window;
}

bool platformDialogOpen()
{
  return platformDialog;
}

void setPlatformDialogOpen(bool open)
{
  platformDialog = open;
}

namespace {
// The kinds' class names are these stems followed by the program module's address.
const char* const classStems[kWindowKindCount] = {"KeloNormalWindow", "KeloFramelessWindow", "KeloChildWindow",
                                                  "KeloVSTChildWindow", "KeloOverlayWindow"};
} // namespace

void formWindowClassNames()
{
  const void* instance = Orbis::programModule();
  for (int kind = 0; kind < kWindowKindCount; ++kind) {
    char name[256];
    std::snprintf(name, sizeof name, "%s%p", classStems[kind], instance);
    classNames[size_t(kind)] = name;
  }
}

namespace {
// A kind outside the table counts as a normal window.
size_t kindIndex(eWindowKind kind)
{
  return kind >= 0 && kind < kWindowKindCount ? size_t(kind) : size_t(eNormalWindow);
}
} // namespace

const char* windowClassStem(eWindowKind kind)
{
  return classStems[kindIndex(kind)];
}

const std::string& windowClassName(eWindowKind kind)
{
  return classNames[kindIndex(kind)];
}

WindowImpl::BusyScope::BusyScope(WindowImpl* impl) : m_impl(impl)
{
  ++m_impl->m_busy;
}

WindowImpl::BusyScope::~BusyScope()
{
  --m_impl->m_busy;
  m_impl->deleteIfDone();
}

WindowImpl::WindowImpl(WindowBase& facade) : m_facade(&facade)
{
  liveImpls().push_back(this);
}

WindowImpl::~WindowImpl()
{
  auto& impls = liveImpls();
  impls.erase(std::remove(impls.begin(), impls.end(), this), impls.end());
  if (m_active)
    --activeWindows;
  if (modal == this)
    modal = nullptr;
  m_context.reset();
  m_native.reset();
}

bool WindowImpl::create(WindowBase& facade, const WindowCreationParameters& parameters, eWindowKind kind)
{
  IPlatform* platform = DETAIL::platform();
  if (creationUnderway || facade.m_impl || !platform)
    return false;
  INativeWindow* parentNative = nullptr;
  WindowImpl* parentImpl = nullptr;
  if ((parameters.flags & WindowCreationParameters::eParentGiven) != 0) {
    parentImpl = parameters.parent ? parameters.parent->impl() : nullptr;
    parentNative = parentImpl ? parentImpl->native() : nullptr;
    if (!parentNative)
      return false;
  }

  auto impl = std::unique_ptr<WindowImpl>(new WindowImpl(facade));
  impl->m_integralPictureScale = parameters.integralPictureScale;
  const bool layered = (parameters.options & WindowCreationParameters::eLayered) != 0;
  if (layered) {
    facade.m_layered = true;
    facade.m_layeredAlso = true;
  }
  impl->m_deferErase = (parameters.options & WindowCreationParameters::eDeferErase) != 0;
  impl->m_ownsFacade = facade.deleteWithNativeWindow;
  impl->m_hasNativeParent = parentNative != nullptr;
  impl->m_parentDpiAware = parentImpl && parentImpl->m_dpiAware;
  const bool child = kind == eChildWindow || kind == ePlugInChildWindow;
  if (parameters.inheritParentDpi && parentImpl)
    impl->m_dpiAware = parentImpl->m_dpiAware;
  else if (child && parentImpl && !parentImpl->m_dpiAware && parameters.mixedDpiHosting)
    impl->m_dpiAware = false;
  else
    impl->m_dpiAware = parameters.perMonitorDpiAware;

  const uint32_t systemDpi = platform->dpi();
  const float creationScale =
      impl->m_dpiAware ? float(impl->m_hasNativeParent ? parentNative->dpi() : systemDpi) / 96.0f : 1.0f;

  tNativeWindowParameters native;
  native.kind = kind;
  native.className = windowClassName(kind);
  native.classStem = windowClassStem(kind);
  native.parent = parentNative;
  native.layered = layered;
  native.fixedSize = (parameters.options & WindowCreationParameters::eFixedSize) != 0;
  native.acceptDrops = (parameters.options & WindowCreationParameters::eAcceptFiles) != 0;
  if (native.acceptDrops)
    impl->m_dropTarget = std::make_unique<DropTarget>(facade);
  if ((parameters.flags & WindowCreationParameters::eSizeGiven) != 0) {
    int32_t width = parameters.rect.width();
    int32_t height = parameters.rect.height();
    if ((parameters.flags & WindowCreationParameters::ePhysicalSize) == 0) {
      width = scaled(width, creationScale);
      height = scaled(height, creationScale);
    }
    // A window manager draws the frame outside the window: an outer size loses the frame only
    // once the frame is known, so both forms give the client size here.
    native.sizeGiven = true;
    native.clientRect.right = width;
    native.clientRect.bottom = height;
  }
  if ((parameters.flags & WindowCreationParameters::ePositionGiven) != 0) {
    Point position{parameters.rect.left, parameters.rect.top};
    if (parentNative && (parameters.flags & WindowCreationParameters::ePhysicalPosition) == 0) {
      const float parentScale = float(parentNative->dpi()) / 96.0f;
      if (impl->m_dpiAware) {
        position.x = scaled(position.x, parentScale);
        position.y = scaled(position.y, parentScale);
      }
    }
    if (!child) {
      if (Application* application = currentApplication())
        position = makeReachable(position, native.clientRect.width(), application->screens());
    }
    native.positionGiven = true;
    native.clientRect = native.clientRect.translated(position.x, position.y);
  }
  if ((parameters.flags & WindowCreationParameters::eTitleGiven) != 0) {
    impl->m_title = std::string(parameters.titleText());
    impl->m_titleSet = true;
    native.title = impl->m_title;
  }
  if ((parameters.flags & WindowCreationParameters::eBackgroundGiven) != 0) {
    native.hasBackground = true;
    native.background = parameters.backgroundColour != 0 ? parameters.backgroundColour : 0xFFFFFF;
  }
  if (native.fixedSize && native.sizeGiven) {
    impl->m_fixedWidth = native.clientRect.width();
    impl->m_fixedHeight = native.clientRect.height();
  }

  // A child sits in its parent's client area, below the parent's menu bar strip.
  if (MenuBarFrame* parentFrame = parentImpl ? parentImpl->menuBarFrame() : nullptr)
    native.clientRect = native.clientRect.translated(0, parentFrame->stripHeight());
  // A top-level window's native window leaves room for a menu bar above its client area.
  std::unique_ptr<MenuBarFrame> menuBarFrame;
  if (!parentNative && (kind == eNormalWindow || kind == eFramelessWindow))
    menuBarFrame = std::make_unique<MenuBarFrame>(*impl);
  creationUnderway = true;
  std::unique_ptr<INativeWindow> platformWindow =
      platform->createWindow(native, menuBarFrame ? static_cast<IWindowEvents&>(*menuBarFrame) : *impl);
  creationUnderway = false;
  if (!platformWindow)
    return false;
  if (menuBarFrame) {
    menuBarFrame->adopt(std::move(platformWindow));
    impl->m_menuBarFrame = menuBarFrame.get();
    impl->m_native = std::move(menuBarFrame);
  } else {
    impl->m_native = std::move(platformWindow);
  }
  impl->m_context = std::make_unique<DeviceContextImpl>(impl->m_native.get());
  WindowImpl* created = impl.release();
  facade.m_impl = created;

  BusyScope busy(created);
  created->sendEvent(EventType::WindowCreated, nullptr, false);
  if (created->m_native) {
    if (created->m_fixedWidth >= 1 && created->m_fixedHeight >= 1) {
      created->m_native->setSizeLimits(created->m_fixedWidth, created->m_fixedHeight, created->m_fixedWidth,
                                       created->m_fixedHeight);
    } else {
      tMinMaxData limits;
      if (created->sendEvent(EventType::WindowMinMaxQuery, &limits, false) && created->m_native) {
        const float s = created->coordinateScale();
        constexpr int32_t kLargest = 16000;
        const bool minimum = (limits.flags & tMinMaxData::eMinimumGiven) != 0;
        const bool maximum = (limits.flags & tMinMaxData::eMaximumGiven) != 0;
        created->m_native->setSizeLimits(minimum ? scaled(limits.minWidth, s) : 0,
                                         minimum ? scaled(limits.minHeight, s) : 0,
                                         maximum ? std::min(kLargest, scaled(limits.maxWidth, s)) : 0,
                                         maximum ? std::min(kLargest, scaled(limits.maxHeight, s)) : 0);
      }
    }
  }
  return true;
}

bool WindowImpl::sendEvent(uint32_t type, void* data, bool bubble)
{
  BusyScope busy(this);
  bool handled = false;
  if (m_facade)
    handled = m_facade->sendEvent(type, data, m_facade);
  if (!handled && bubble) {
    if (Application* application = currentApplication())
      handled = application->sendEvent(type, data, m_facade);
  }
  return handled;
}

void WindowImpl::deleteIfDone()
{
  if (!m_pendingDelete || m_native || m_busy >= 1)
    return;
  m_pendingDelete = false;
  WindowBase* owned = m_ownsFacade ? m_facade : nullptr;
  if (m_facade)
    m_facade->m_impl = nullptr;
  m_facade = nullptr;
  delete this;
  delete owned;
}

void WindowImpl::nativeGone()
{
  m_context.reset();
  m_native.reset();
  if (m_facade)
    m_facade->m_impl = nullptr;
  if (modal == this)
    modal = nullptr;
  m_pendingDelete = true;
}

void closeAllWindows()
{
  const std::vector<WindowImpl*> impls = liveImpls();
  for (WindowImpl* impl : impls) {
    const auto& live = liveImpls();
    if (std::find(live.begin(), live.end(), impl) != live.end())
      impl->closeSilently();
  }
}

void WindowImpl::closeSilently()
{
  nativeGone();
  deleteIfDone();
}

void WindowImpl::facadeGone()
{
  m_facade = nullptr;
  m_ownsFacade = false;
  if (m_busy >= 1) {
    // An event of this window is on the stack: end the native window now, the object later.
    m_context.reset();
    m_native.reset();
    m_pendingDelete = true;
    return;
  }
  delete this;
}

void WindowImpl::destroy()
{
  if (!m_native)
    return;
  BusyScope busy(this);
  sendEvent(EventType::WindowDestroyed, nullptr, false);
  nativeGone();
}

void WindowImpl::windowCloseRequested()
{
  // The dialog's wait runs inside an event of some window; closing one now would pull it away.
  if (platformDialogOpen())
    return;
  BusyScope busy(this);
  tCloseRequestData close;
  sendEvent(EventType::WindowCloseRequest, &close, false);
  if (close.allow)
    destroy();
}

void WindowImpl::setTitle(std::string_view title)
{
  m_title = std::string(title);
  m_titleSet = true;
  applyTitle();
}

void WindowImpl::setModified(bool modified)
{
  if (!m_titleSet && m_native) {
    m_title = m_native->title();
    m_titleSet = true;
  }
  m_modified = modified;
  applyTitle();
}

void WindowImpl::applyTitle()
{
  if (m_native)
    m_native->setTitle(m_modified ? "*" + m_title : m_title);
}

void WindowImpl::setCursor(eCursor cursor)
{
  m_cursor = cursor;
  m_customCursor = true;
  if (m_native)
    m_native->setCursor(cursor);
}

void WindowImpl::resetCursor()
{
  if (!m_customCursor)
    return;
  m_customCursor = false;
  m_cursor = eCursorDefault;
  if (m_native)
    m_native->setCursor(eCursorDefault);
}

void WindowImpl::setVisible(bool visible)
{
  if (!m_native)
    return;
  BusyScope busy(this);
  if (visible && !m_native->isVisible())
    sendEvent(EventType::WindowAboutToShow, nullptr, false);
  if (m_native)
    m_native->show(visible);
}

float WindowImpl::coordinateScale(bool own) const
{
  if (!m_dpiAware || !m_native)
    return 1.0f;
  if (own)
    return float(m_native->dpi()) / 96.0f;
  return m_hasNativeParent && m_parentDpiAware ? float(m_native->dpi()) / 96.0f : 1.0f;
}

float WindowImpl::pictureScale() const
{
  return pictureScaleForDpi(m_native ? m_native->dpi() : 96, m_dpiAware, m_integralPictureScale);
}

bool isLiveWindowOtherThan(const void* pointer, const WindowBase* window)
{
  for (const WindowImpl* impl : liveImpls())
    if (impl->facade() && impl->facade() != window && static_cast<const void*>(impl->facade()) == pointer)
      return true;
  return false;
}

uint32_t WindowImpl::windowDragOver(DragData& data, int32_t x, int32_t y, uint32_t modifiers, uint32_t allowedEffects)
{
  if (!m_dropTarget || !m_facade)
    return 0;
  BusyScope busy(this);
  return m_dropTarget->dragOver(data, {toLogical(x), toLogical(y)}, modifiers, allowedEffects);
}

void WindowImpl::windowDragLeft()
{
  if (!m_dropTarget || !m_facade)
    return;
  BusyScope busy(this);
  m_dropTarget->dragLeave();
}

uint32_t WindowImpl::windowDropped(DragData& data, int32_t x, int32_t y, uint32_t modifiers, uint32_t allowedEffects)
{
  if (!m_dropTarget || !m_facade)
    return 0;
  BusyScope busy(this);
  return m_dropTarget->drop(data, {toLogical(x), toLogical(y)}, modifiers, allowedEffects);
}

int32_t WindowImpl::toLogical(int32_t physical) const
{
  return static_cast<int32_t>(std::lround(double(physical) / coordinateScale()));
}

void WindowImpl::toggleZoom()
{
  if (!m_native || m_native->isMaximised() || m_native->isMinimised())
    return;
  tZoomSizeData zoom;
  if (sendEvent(EventType::WindowZoomQuery, &zoom, false) && m_native)
    m_native->resize(scaled(zoom.width, coordinateScale()), scaled(zoom.height, coordinateScale()), true);
}

bool WindowImpl::isZoomed() const
{
  if (!m_native || m_native->isMaximised() || m_native->isMinimised())
    return false;
  tZoomSizeData zoom;
  auto* self = const_cast<WindowImpl*>(this);
  if (!self->sendEvent(EventType::WindowZoomQuery, &zoom, false) || !m_native)
    return false;
  const Rect client = m_native->frame(true);
  return client.width() == scaled(zoom.width, coordinateScale()) &&
         client.height() == scaled(zoom.height, coordinateScale());
}

void WindowImpl::windowResized(int32_t width, int32_t height, eWindowState state)
{
  // The attached child is offered the new size first; when it takes it, that is the report.
  if (state != eWindowStateMinimised && resizeAttachedChild(width, height))
    return;
  tSizeData size{state};
  sendEvent(EventType::WindowSize, &size, false);
}

void WindowImpl::windowRaised()
{
  sendEvent(EventType::WindowRaised, nullptr, false);
}

void WindowImpl::windowActivated(bool active)
{
  BusyScope busy(this);
  // The program is active while one of its windows is; the application hears of the changes.
  if (active && !m_active) {
    m_active = true;
    if (activeWindows++ == 0) {
      if (Application* application = currentApplication())
        application->sendEvent(EventType::AppActivated, nullptr, m_facade);
    }
  } else if (!active && m_active) {
    m_active = false;
    if (--activeWindows == 0) {
      if (Application* application = currentApplication())
        application->sendEvent(EventType::AppDeactivated, nullptr, m_facade);
    }
  }
  sendEvent(active ? EventType::WindowActivated : EventType::WindowDeactivated, nullptr, false);
}

void WindowImpl::windowFocused(bool focused)
{
  sendEvent(focused ? EventType::WindowFocused : EventType::WindowUnfocused, nullptr, false);
}

void WindowImpl::windowDpiChanged(uint32_t dpi)
{
  BusyScope busy(this);
  tScaleChangedData scale{pictureScaleForDpi(dpi, m_dpiAware, m_integralPictureScale)};
  sendEvent(EventType::WindowScaleChanged, &scale, false);
  invalidateAll();
}

void WindowImpl::windowCaptureLost()
{
  m_captured = false;
  sendEvent(EventType::WindowCaptureLost, nullptr, false);
}

} // namespace Kelo::Facet::DETAIL
