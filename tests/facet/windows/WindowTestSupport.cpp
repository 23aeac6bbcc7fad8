/*
 * Provides the shared window-test pieces: a module whose init always succeeds, an application that
 * answers quit queries itself, and a window that copies each event's data into a tRecord before a
 * handler, the handleKeys setting or StandaloneWindow decides the event. WindowTest starts Facet
 * and attaches a fresh TestApplication in SetUp, then detaches it and calls Exit in TearDown.
 * X11WindowTest runs the same setup only when the platform variable is x11, and pumps events until
 * a condition holds.
 */
#include "WindowTestSupport.h"

#include "facet/Init.h"
#include "facet/Platform.h"

#include <cstdlib>
#include <cstring>

using namespace Kelo::Facet;

namespace WindowTests {

namespace {
struct TestModule : AppModule {
  bool init() override { return true; }
  void shutdown(bool) override {}
};
TestModule module;
} // namespace

bool TestApplication::onEvent(uint32_t type, void* data, void* source)
{
  if (type == EventType::QueryQuit) {
    // A quit query is answered from allowQuit and reported as handled, so it never reaches bubbled
    // or Application::onEvent.
    static_cast<tQueryQuitData*>(data)->allow = allowQuit;
    return true;
  }
  bubbled.push_back(type);
  return Application::onEvent(type, data, source);
}

bool RecordingWindow::onEvent(uint32_t type, void* data, void* source)
{
  // Only the fields for this event type are filled; the others keep their defaults, such as
  // sizeState at -1.
  tRecord record;
  record.type = type;
  switch (type) {
  case EventType::MouseButton: record.button = *static_cast<tMouseButtonData*>(data); break;
  case EventType::MouseMove:
  case EventType::MouseDrag:
  case EventType::MouseEnter:
  case EventType::MouseLeave: record.position = *static_cast<tMousePositionData*>(data); break;
  case EventType::MouseWheel: record.wheel = *static_cast<tMouseWheelData*>(data); break;
  case EventType::RawMouseMotion: record.raw = *static_cast<tRawMouseData*>(data); break;
  case EventType::KeyDown: record.keyDown = *static_cast<tKeyDownData*>(data); break;
  case EventType::KeyUp: record.keyUp = *static_cast<tKeyUpData*>(data); break;
  case EventType::Text:
  case EventType::DeadKey: record.text = static_cast<tTextData*>(data)->text; break;
  case EventType::ModifiersChanged: record.modifiers = static_cast<tModifiersData*>(data)->modifiers; break;
  case EventType::WindowPaint: record.dirty = static_cast<tPaintData*>(data)->dirty; break;
  case EventType::WindowSize: record.sizeState = static_cast<tSizeData*>(data)->state; break;
  case EventType::DragOver:
  case EventType::Drop:
    record.drag = *static_cast<tDragRecord*>(data);
    // The copy keeps no pointer to the drag data, so a stored record never refers to it after the
    // event.
    record.drag.data = nullptr;
    break;
  default: break;
  }
  records.push_back(record);
  // The test handler sees the event after it is recorded; answering true ends the event here.
  if (handler && handler(type, data))
    return true;
  // Keyboard events the handler left alone stop here with handleKeys as the answer and never reach
  // StandaloneWindow.
  if (type >= EventType::KeyboardFirst && type <= EventType::KeyboardLast)
    return handleKeys;
  return StandaloneWindow::onEvent(type, data, source);
}

std::vector<uint32_t> RecordingWindow::types() const
{
  std::vector<uint32_t> result;
  for (const auto& record : records)
    result.push_back(record.type);
  return result;
}

std::vector<tRecord> RecordingWindow::ofType(uint32_t type) const
{
  std::vector<tRecord> result;
  for (const auto& record : records)
    if (record.type == type)
      result.push_back(record);
  return result;
}

WindowCreationParameters updaterParameters(const std::string& title)
{
  WindowCreationParameters parameters;
  // The size is of the client area and, with eFixedSize, cannot be changed by the user.
  parameters.flags = WindowCreationParameters::eSizeGiven | WindowCreationParameters::eClientSize |
                     WindowCreationParameters::eTitleGiven;
  parameters.options = WindowCreationParameters::eFixedSize;
  parameters.mixedDpiHosting = true;
  parameters.rect = {0, 0, 627, 335};
  parameters.setTitle(title);
  return parameters;
}

WindowCreationParameters childParameters(RecordingWindow& parent)
{
  WindowCreationParameters parameters;
  parameters.flags = WindowCreationParameters::eSizeGiven | WindowCreationParameters::eClientSize |
                     WindowCreationParameters::ePositionGiven | WindowCreationParameters::eParentGiven;
  // With ePositionGiven, the top-left at (0, 0) puts the child at the parent's top edge.
  parameters.rect = {0, 0, 400, 40};
  parameters.parent = &parent;
  return parameters;
}

void WindowTest::SetUp()
{
  ::setenv("KELO_FACET_PLATFORM", "headless", 0);
  ASSERT_TRUE(Init());
  m_application = new TestApplication;
  ASSERT_TRUE(AppModule::current()->attachApplication(m_application));
}

void WindowTest::TearDown()
{
  // The application is detached before Exit shuts Facet down.
  AppModule::current()->detachApplication();
  m_application = nullptr;
  Exit();
}

void X11WindowTest::SetUp()
{
  const char* platform = std::getenv("KELO_FACET_PLATFORM");
  // GTEST_SKIP returns from SetUp, so WindowTest::SetUp never starts Facet.
  if (!platform || std::strcmp(platform, "x11") != 0)
    GTEST_SKIP() << "needs KELO_FACET_PLATFORM=x11 and a display";
  WindowTest::SetUp();
}

bool X11WindowTest::pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // If the condition already holds, this returns true without pumping; otherwise it pumps until
  // the deadline passes, e.g. for up to 5000 ms by default.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    DETAIL::platform()->processEvents();
    DETAIL::platform()->waitForEvents(10);
  }
  return true;
}

DETAIL::HeadlessWindow* WindowTest::headless(const WindowBase& window)
{
  auto* platform = DETAIL::HeadlessPlatform::current();
  // Null when the current platform is not headless.
  return platform ? platform->window(window.nativeHandle()) : nullptr;
}

void WindowTest::createShown(RecordingWindow& window)
{
  ASSERT_TRUE(window.createStandalone(updaterParameters()));
  window.setVisible(true);
  // A single pass of event handling after showing lets the window get its first events.
  DETAIL::platform()->processEvents();
}

} // namespace WindowTests
