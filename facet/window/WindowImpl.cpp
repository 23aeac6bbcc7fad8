/*
 * Implements the platform object behind each WindowBase. It opens the native window, receives its
 * callbacks and turns them into events on the facade and, for some, the application, converting
 * positions and sizes by the window's DPI. The facade, the native window and the impl end
 * separately. A busy count held by BusyScope around events defers deleting the impl until none of
 * its events remains on the stack. File-level state holds every live impl, the modal window, an
 * open platform dialog, the count of active windows and the per-kind class names.
 */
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
// Read and set through modalWindow and setModalWindow; the destructor and nativeGone clear it when
// it names the window going away.
WindowImpl* modal = nullptr;
// While true, windowCloseRequested ignores close requests.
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
// Indexed by kind; each entry stays empty until formWindowClassNames runs.
std::array<std::string, kWindowKindCount> classNames;

int32_t scaled(int32_t value, float scale)
{
  // Half-way values round away from zero: 5 at scale 1.5 gives 7.5, so 8.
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
    // snprintf cuts a longer name at 255 characters.
    std::snprintf(name, sizeof name, "%s%p", classStems[kind], instance);
    classNames[size_t(kind)] = name;
  }
}

namespace {
// A kind outside the table counts as a normal window.
size_t kindIndex(eWindowKind kind)
{
  // Example: a kind equal to kWindowKindCount gets eNormalWindow's stem and class name.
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
  // deleteIfDone may delete the impl here, so the impl cannot be used once the last scope on it
  // has ended.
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
  // An impl deleted while active gives back its share of the active count without sending
  // AppDeactivated.
  if (m_active)
    --activeWindows;
  if (modal == this)
    modal = nullptr;
  m_context.reset();
  m_native.reset();
}

namespace {
bool isChildKind(eWindowKind kind)
{
  return kind == eChildWindow || kind == ePlugInChildWindow;
}

// The parent the parameters give, as its platform object; null when they give none. False when
// the given parent has no native window.
bool findGivenParent(const WindowCreationParameters& parameters, WindowImpl*& parent)
{
  parent = nullptr;
  if ((parameters.flags & WindowCreationParameters::eParentGiven) == 0)
    return true;
  parent = parameters.parent ? parameters.parent->impl() : nullptr;
  // A given parent that is null, lacks a platform object or lacks a native window refuses
  // creation.
  return parent && parent->native();
}

// Whether the new window follows the DPI: as its parent when it inherits it, unaware as a child
// of an unaware parent that hosts mixed DPI, else as the parameters ask.
bool chooseDpiAwareness(const WindowCreationParameters& parameters, const WindowImpl* parent, eWindowKind kind)
{
  if (parameters.inheritParentDpi && parent)
    return parent->dpiAware();
  // Example: a plug-in child of an unaware parent with mixedDpiHosting stays unaware even when
  // perMonitorDpiAware asks otherwise; inheritParentDpi, checked first, overrides both.
  if (isChildKind(kind) && parent && !parent->dpiAware() && parameters.mixedDpiHosting)
    return false;
  return parameters.perMonitorDpiAware;
}

// The client size the parameters give, in physical pixels: logical sizes are multiplied by the
// scale the window is created at.
Size requestedClientSize(const WindowCreationParameters& parameters, float creationScale)
{
  Size size{parameters.rect.width(), parameters.rect.height()};
  if ((parameters.flags & WindowCreationParameters::ePhysicalSize) == 0) {
    size.width = scaled(size.width, creationScale);
    size.height = scaled(size.height, creationScale);
  }
  return size;
}

// Where the parameters put the client area: in the parent, scaled by the parent's DPI for a
// DPI-aware window unless physical; a top-level window is kept where the user can reach it.
Point requestedPosition(const WindowCreationParameters& parameters, const INativeWindow* parentNative, bool dpiAware,
                        eWindowKind kind, int32_t width)
{
  Point position{parameters.rect.left, parameters.rect.top};
  if (parentNative && (parameters.flags & WindowCreationParameters::ePhysicalPosition) == 0) {
    // A DPI-unaware window keeps the given position unscaled. Example: a 144 DPI parent gives 1.5,
    // so (100, 40) becomes (150, 60).
    const float parentScale = float(parentNative->dpi()) / 96.0f;
    if (dpiAware) {
      position.x = scaled(position.x, parentScale);
      position.y = scaled(position.y, parentScale);
    }
  }
  // Only top-level windows are moved, and only while an application exists to list the screens.
  if (!isChildKind(kind)) {
    if (Application* application = currentApplication())
      position = makeReachable(position, width, application->screens());
  }
  return position;
}
} // namespace

bool WindowImpl::create(WindowBase& facade, const WindowCreationParameters& parameters, eWindowKind kind)
{
  IPlatform* platform = DETAIL::platform();
  // Refused while a native window is being opened, when the facade already has an impl, or without
  // a platform.
  if (creationUnderway || facade.m_impl || !platform)
    return false;
  WindowImpl* parentImpl = nullptr;
  if (!findGivenParent(parameters, parentImpl))
    return false;

  // The unique_ptr owns the impl until the native window exists, so a failure deletes it again and
  // its destructor removes it from liveImpls.
  auto impl = std::unique_ptr<WindowImpl>(new WindowImpl(facade));
  impl->takeOptions(parameters, parentImpl, kind);
  tNativeWindowParameters native = impl->describeNativeWindow(parameters, kind, parentImpl, platform->dpi());
  if (!impl->openNativeWindow(*platform, native, parentImpl))
    return false;
  WindowImpl* created = impl.release();
  facade.m_impl = created;

  // Keeps the impl alive through WindowCreated: if a handler destroys the window,
  // applyFirstSizeLimits finds no native window and the impl is deleted when this scope ends.
  BusyScope busy(created);
  created->sendEvent(EventType::WindowCreated, nullptr, false);
  created->applyFirstSizeLimits();
  return true;
}

void WindowImpl::takeOptions(const WindowCreationParameters& parameters, const WindowImpl* parentImpl, eWindowKind kind)
{
  m_integralPictureScale = parameters.integralPictureScale;
  if ((parameters.options & WindowCreationParameters::eLayered) != 0) {
    // Set on the facade before the native window opens, so layered() and presentLayered see it
    // from the first event on.
    m_facade->m_layered = true;
    m_facade->m_layeredAlso = true;
  }
  m_deferErase = (parameters.options & WindowCreationParameters::eDeferErase) != 0;
  // Copied at creation: setting deleteWithNativeWindow later has no effect on this window.
  m_ownsFacade = m_facade->deleteWithNativeWindow;
  m_hasNativeParent = parentImpl != nullptr;
  // With m_hasNativeParent this decides coordinateScale for outer-frame geometry.
  m_parentDpiAware = parentImpl && parentImpl->m_dpiAware;
  m_dpiAware = chooseDpiAwareness(parameters, parentImpl, kind);
}

tNativeWindowParameters WindowImpl::describeNativeWindow(const WindowCreationParameters& parameters, eWindowKind kind,
                                                         const WindowImpl* parentImpl, uint32_t systemDpi)
{
  INativeWindow* parentNative = parentImpl ? parentImpl->native() : nullptr;
  // The parent's DPI with a native parent, else the system DPI; unaware windows use 1. Example:
  // system 120 DPI gives 1.25.
  const float creationScale = m_dpiAware ? float(m_hasNativeParent ? parentNative->dpi() : systemDpi) / 96.0f : 1.0f;

  tNativeWindowParameters native;
  native.kind = kind;
  native.className = windowClassName(kind);
  native.classStem = windowClassStem(kind);
  native.parent = parentNative;
  if (parameters.owner != nullptr && parameters.owner->impl() != nullptr)
    native.owner = parameters.owner->impl()->native();
  native.layered = (parameters.options & WindowCreationParameters::eLayered) != 0;
  native.fixedSize = (parameters.options & WindowCreationParameters::eFixedSize) != 0;
  native.acceptDrops = (parameters.options & WindowCreationParameters::eAcceptFiles) != 0;
  if (native.acceptDrops)
    m_dropTarget = std::make_unique<DropTarget>(*m_facade);
  if ((parameters.flags & WindowCreationParameters::eSizeGiven) != 0) {
    // A window manager draws the frame outside the window: an outer size loses the frame only
    // once the frame is known, so both forms give the client size here.
    const Size size = requestedClientSize(parameters, creationScale);
    native.sizeGiven = true;
    native.clientRect.right = size.width;
    native.clientRect.bottom = size.height;
  }
  if ((parameters.flags & WindowCreationParameters::ePositionGiven) != 0) {
    const Point position = requestedPosition(parameters, parentNative, m_dpiAware, kind, native.clientRect.width());
    native.positionGiven = true;
    // Applied after the size; with no size given the rectangle stays empty at that position.
    native.clientRect = native.clientRect.translated(position.x, position.y);
  }
  if ((parameters.flags & WindowCreationParameters::eTitleGiven) != 0) {
    m_title = std::string(parameters.titleText());
    m_titleSet = true;
    native.title = m_title;
  }
  if ((parameters.flags & WindowCreationParameters::eBackgroundGiven) != 0) {
    native.hasBackground = true;
    // A colour of 0 is sent as 0xFFFFFF.
    native.background = parameters.backgroundColour != 0 ? parameters.backgroundColour : 0xFFFFFF;
  }
  if (native.fixedSize && native.sizeGiven) {
    // Only a fixed-size window with a given size records these physical sizes;
    // applyFirstSizeLimits pins minimum and maximum to them.
    m_fixedWidth = native.clientRect.width();
    m_fixedHeight = native.clientRect.height();
  }
  return native;
}

bool WindowImpl::openNativeWindow(IPlatform& platform, tNativeWindowParameters& native, const WindowImpl* parentImpl)
{
  // A child sits in its parent's client area, below the parent's menu bar strip.
  if (MenuBarFrame* parentFrame = parentImpl ? parentImpl->menuBarFrame() : nullptr)
    native.clientRect = native.clientRect.translated(0, parentFrame->stripHeight());
  // A top-level window's native window leaves room for a menu bar above its client area.
  std::unique_ptr<MenuBarFrame> menuBarFrame;
  if (!native.parent && (native.kind == eNormalWindow || native.kind == eFramelessWindow))
    menuBarFrame = std::make_unique<MenuBarFrame>(*this);
  // Raised only around the platform call, so a create reached from the platform's callbacks during
  // it is refused.
  creationUnderway = true;
  // With a frame, native callbacks go to the frame, which adopts the platform window and becomes
  // m_native; m_menuBarFrame only points at it without owning it.
  std::unique_ptr<INativeWindow> platformWindow =
      platform.createWindow(native, menuBarFrame ? static_cast<IWindowEvents&>(*menuBarFrame) : *this);
  creationUnderway = false;
  if (!platformWindow)
    return false;
  if (menuBarFrame) {
    menuBarFrame->adopt(std::move(platformWindow));
    m_menuBarFrame = menuBarFrame.get();
    m_native = std::move(menuBarFrame);
  } else {
    m_native = std::move(platformWindow);
  }
  m_context = std::make_unique<DeviceContextImpl>(m_native.get());
  return true;
}

void WindowImpl::applyFirstSizeLimits()
{
  if (!m_native)
    return;
  if (m_fixedWidth >= 1 && m_fixedHeight >= 1) {
    m_native->setSizeLimits(m_fixedWidth, m_fixedHeight, m_fixedWidth, m_fixedHeight);
    return;
  }
  tMinMaxData limits;
  // A handler may destroy the window while answering, so m_native is checked again.
  if (!sendEvent(EventType::WindowMinMaxQuery, &limits, false) || !m_native)
    return;
  const float s = coordinateScale();
  constexpr int32_t kLargest = 16000;
  const bool minimum = (limits.flags & tMinMaxData::eMinimumGiven) != 0;
  const bool maximum = (limits.flags & tMinMaxData::eMaximumGiven) != 0;
  // Logical limits become physical pixels, maxima are capped at 16000, and limits not given pass
  // as 0. Example: at 1.5 a minimum of 200×100 becomes 300×150, and a maximum width of 20000
  // becomes 16000.
  m_native->setSizeLimits(minimum ? scaled(limits.minWidth, s) : 0, minimum ? scaled(limits.minHeight, s) : 0,
                          maximum ? std::min(kLargest, scaled(limits.maxWidth, s)) : 0,
                          maximum ? std::min(kLargest, scaled(limits.maxHeight, s)) : 0);
}

bool WindowImpl::sendEvent(uint32_t type, void* data, bool bubble)
{
  BusyScope busy(this);
  bool handled = false;
  // The facade is offered the event first, as its own source; after facadeGone only bubbling
  // reaches the application.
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
  // Deletion waits for a pending request, a native window already gone and no BusyScope left.
  if (!m_pendingDelete || m_native || m_busy >= 1)
    return;
  m_pendingDelete = false;
  // Read before delete this, since the members are gone afterwards; with m_impl cleared, the owned
  // facade's destructor does not reach back into this impl.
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
  // Does not delete: the impl stays until deleteIfDone finds it idle, so callers still on the
  // stack can finish.
  m_native.reset();
  if (m_facade)
    m_facade->m_impl = nullptr;
  if (modal == this)
    modal = nullptr;
  m_pendingDelete = true;
}

void closeAllWindows()
{
  // Iterates a copy because each close removes its impl from the registry, and rechecks membership
  // because deleting one window's owned facade may delete others.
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
  // From here the impl never deletes the facade, whichever path follows.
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
  // Sent while the native window still exists; the scope defers deletion until after nativeGone.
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
  // Without a handler setting allow, the default of tCloseRequestData decides.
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
    // Captured once, so marking a window whose title was never set here still prefixes its current
    // title: "Song" becomes "*Song".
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
  // Nothing happens unless setCursor ran since the last reset.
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
  // Checked again because a WindowAboutToShow handler may have destroyed the window.
  if (m_native)
    m_native->show(visible);
}

float WindowImpl::coordinateScale(bool own) const
{
  // Example: at 120 DPI an aware window's own scale is 1.25; its outer-frame scale is 1.25 only as
  // child of an aware parent, else 1.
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
  // Compares facades with an untyped pointer, answering whether that pointer still names a live
  // window other than the given one.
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
  // Physical to logical: at scale 1.5 a drag at x 301 reports 201.
  return static_cast<int32_t>(std::lround(double(physical) / coordinateScale()));
}

void WindowImpl::toggleZoom()
{
  // Zoom sizes the normal state; maximised or minimised windows are left alone.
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
  // The query runs from a const method through a const_cast; handlers run as for any other event.
  auto* self = const_cast<WindowImpl*>(this);
  if (!self->sendEvent(EventType::WindowZoomQuery, &zoom, false) || !m_native)
    return false;
  const Rect client = m_native->frame(true);
  return client.width() == scaled(zoom.width, coordinateScale()) &&
         client.height() == scaled(zoom.height, coordinateScale());
}

// Minimised sizes are never offered to the attached child.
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
    // AppActivated goes out on the count's 0→1 step and AppDeactivated on 1→0. When a new window's
    // activation arrives before the old one's deactivation, neither is sent.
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
  // The scale comes from the reported DPI rather than the native window's, and the whole window is
  // repainted after the handlers run.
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
