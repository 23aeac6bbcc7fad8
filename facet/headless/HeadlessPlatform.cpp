/*
 * Headless sessions draw on state shared across instances. script() and activated() are
 * function-local statics, so what a test scripts before Init reaches every platform created
 * afterwards, and `opened` points at the platform opened last. Windows enter and leave the list
 * through windowCreated and windowDestroyed. Loops that call into windows walk a copy of that
 * list.
 */
#include "facet/headless/HeadlessPlatform.h"

#include "facet/headless/HeadlessWindow.h"

#include <algorithm>

namespace Kelo::Facet::DETAIL {

namespace {
HeadlessPlatform* opened = nullptr;
}

HeadlessPlatform::tScript& HeadlessPlatform::script()
{
  static tScript standard{{{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}}},
                          {Rect{0, 0, 1920, 1080}, Rect{0, 1040, 1920, 1080}, std::nullopt},
                          {},
                          96,
                          10,
                          "us"};
  return standard;
}

// The list outlives the platform, so titles keep accumulating until a test clears it.
std::vector<std::string>& HeadlessPlatform::activated()
{
  static std::vector<std::string> titles;
  return titles;
}

HeadlessPlatform* HeadlessPlatform::current()
{
  return opened;
}

HeadlessPlatform::~HeadlessPlatform()
{
  // `opened` is cleared only while it still points here, so destroying an older platform leaves a
  // newer one current.
  if (opened == this)
    opened = nullptr;
}

bool HeadlessPlatform::open()
{
  // The layout is read from the script only here; after this, switchLayout is what changes this
  // platform's layout.
  m_keyboard.setLayout(script().layout);
  opened = this;
  return true;
}

void HeadlessPlatform::processEvents()
{
  // A window may go away while another one paints: walk a copy and check each is still there.
  const std::vector<HeadlessWindow*> windows = m_windows;
  for (HeadlessWindow* window : windows) {
    if (std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end())
      window->reportPendingExposures();
  }
}

bool HeadlessPlatform::activateWindowWithTitlePrefix(std::string_view prefix)
{
  for (const auto& title : script().windowTitles) {
    // The first scripted title that starts with the prefix is matched, and an empty prefix matches
    // the first title.
    if (std::string_view(title).substr(0, prefix.size()) == prefix) {
      activated().push_back(title);
      return true;
    }
  }
  return false;
}

std::unique_ptr<INativeWindow> HeadlessPlatform::createWindow(const tNativeWindowParameters& parameters,
                                                              IWindowEvents& events)
{
  // Handles start at 1 and only grow, so 0 never names a window.
  return std::make_unique<HeadlessWindow>(*this, parameters, events, m_nextHandle++);
}

void HeadlessPlatform::switchLayout(const std::string& name)
{
  m_keyboard.setLayout(name);
  reportKeyboardLayoutChanged();
}

void HeadlessPlatform::changeDpi(uint32_t dpi)
{
  // The new value goes into the shared script, so dpi() of this and later platforms already
  // returns it when windows are told.
  script().dpi = dpi;
  const std::vector<HeadlessWindow*> windows = m_windows;
  for (HeadlessWindow* window : windows) {
    if (std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end())
      window->reportDpiChange();
  }
}

HeadlessWindow* HeadlessPlatform::window(uintptr_t handle) const
{
  for (HeadlessWindow* window : m_windows)
    if (window->handle() == handle)
      return window;
  return nullptr;
}

void HeadlessPlatform::windowDestroyed(HeadlessWindow* window)
{
  m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
}

std::unique_ptr<IPlatform> createHeadlessPlatform()
{
  return std::make_unique<HeadlessPlatform>();
}

} // namespace Kelo::Facet::DETAIL
