#pragma once
// A module and application for window tests, a window that records its events, and access to
// the headless windows behind the facades.

#include "facet/dragdrop/DragRecord.h"
#include "facet/headless/HeadlessPlatform.h"
#include "facet/headless/HeadlessWindow.h"
#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"
#include "facet/loop/EventTypes.h"
#include "facet/window/StandaloneWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace WindowTests {

// An application that can refuse to quit and records what bubbles to it.
class TestApplication : public Kelo::Facet::Application {
public:
  bool allowQuit = true;
  std::vector<uint32_t> bubbled;
  bool onEvent(uint32_t type, void* data, void* source) override;
};

// Window events as the window saw them, with the records copied.
struct tRecord {
  uint32_t type;
  Kelo::Facet::tMouseButtonData button{};
  Kelo::Facet::tMousePositionData position{};
  Kelo::Facet::tMouseWheelData wheel{};
  Kelo::Facet::tRawMouseData raw{};
  Kelo::Facet::tKeyDownData keyDown{};
  Kelo::Facet::tKeyUpData keyUp{};
  std::string text;
  uint32_t modifiers = 0;
  Kelo::Facet::Rect dirty;
  int32_t sizeState = -1;          // WindowSize
  Kelo::Facet::tDragRecord drag{}; // DragOver and Drop, without the data
};

class RecordingWindow : public Kelo::Facet::StandaloneWindow {
public:
  std::vector<tRecord> records;
  // Called for each event before it is recorded; answers whether it was handled.
  std::function<bool(uint32_t, void*)> handler;
  bool handleKeys = true;

  bool onEvent(uint32_t type, void* data, void* source) override;
  std::vector<uint32_t> types() const;
  std::vector<tRecord> ofType(uint32_t type) const;
  void clear() { records.clear(); }
};

// The parameters the updater creates its window with.
Kelo::Facet::WindowCreationParameters updaterParameters(const std::string& title = "VTR Updater");
// A child window at the top of the parent, 400 x 40.
Kelo::Facet::WindowCreationParameters childParameters(RecordingWindow& parent);

// Facet and an application on the platform of KELO_FACET_PLATFORM (headless unless set).
class WindowTest : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  TestApplication& application() { return *m_application; }
  // The headless window behind a facade.
  static Kelo::Facet::DETAIL::HeadlessWindow* headless(const Kelo::Facet::WindowBase& window);
  // A created, shown and painted updater window.
  void createShown(RecordingWindow& window);

  TestApplication* m_application = nullptr;
};

// The same on a real X server: skipped unless KELO_FACET_PLATFORM is x11.
class X11WindowTest : public WindowTest {
protected:
  void SetUp() override;
  // Handles display events until the condition holds or the time is up.
  static bool pumpUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
};

} // namespace WindowTests
