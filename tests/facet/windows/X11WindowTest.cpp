// The same windows on a real X server (run under Xvfb by the x11 label): the updater's window
// hints, keys and clicks from xdotool, presented pixels read back with a screenshot, and the
// message box answered through real clicks. Skipped on other platforms.
#include "WindowTestSupport.h"

#include "facet/Init.h"
#include "facet/Platform.h"
#include "facet/draw/DeviceContext.h"
#include "facet/picture/Picture.h"
#include "facet/window/MessageBoxDialog.h"
#include "facet/window/WindowImpl.h"
#include "orbis/MessageBox.h"
#include "orbis/Stream.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <thread>

using namespace Kelo::Facet;
using namespace WindowTests;
using namespace std::chrono_literals;

namespace {
// Runs a shell command and returns its standard output, with standard error dropped. It reads
// 512-byte chunks until fread gives 0 and returns an empty string if popen fails, so a failed tool
// looks the same as missing output.
std::string run(const std::string& command)
{
  std::string output;
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
      output.append(buffer, n);
    ::pclose(pipe);
  }
  return output;
}

// Returns the first integer after `label:` and any spaces, such as 627 from xwininfo's "Width:
// 627". A minus sign is kept for negative offsets, and -1 means the label was not found.
int number(const std::string& text, const std::string& label)
{
  std::smatch match;
  if (std::regex_search(text, match, std::regex(label + R"(:\s*(-?\d+))")))
    return std::stoi(match[1]);
  return -1;
}

// Fixture for the tests below. It shows a window and waits for its first paint, and gives the
// decimal native handle that xwininfo, xprop, xdotool and import take as a window id.
class X11Test : public X11WindowTest {
protected:
  void showAndWaitForPaint(RecordingWindow& window, const WindowCreationParameters& parameters)
  {
    ASSERT_TRUE(window.createStandalone(parameters));
    window.setVisible(true);
    // The first paint shows the window is mapped and drawn, so the external tools that follow find
    // it on screen.
    ASSERT_TRUE(pumpUntil([&] { return !window.ofType(EventType::WindowPaint).empty(); }));
  }
  static std::string id(const WindowBase& window) { return std::to_string(window.nativeHandle()); }
};

// Loads a screenshot written by import into a Picture; returns false if the file cannot be opened
// or decoded.
bool loadScreenshot(const std::string& path, Picture& picture)
{
  Kelo::Orbis::FileStream stream;
  return stream.open(path, Kelo::Orbis::IStorage::eRead) && picture.load(stream, false);
}
} // namespace

TEST_F(X11Test, UpdaterWindowHasAFixedClientAreaWithoutResizeOrMaximise)
{
  RecordingWindow window;
  showAndWaitForPaint(window, updaterParameters("VTR Updater X11"));
  const std::string info = run("xwininfo -id " + id(window));
  // 627 by 335 is the updater's fixed client size; the size hints below set both minimum and
  // maximum to it, so no resize is offered.
  EXPECT_EQ(number(info, "Width"), 627) << info;
  EXPECT_EQ(number(info, "Height"), 335) << info;
  const std::string hints = run("xprop -id " + id(window) + " WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("program specified minimum size: 627 by 335"), std::string::npos) << hints;
  EXPECT_NE(hints.find("program specified maximum size: 627 by 335"), std::string::npos) << hints;
  // Functions move, minimise and close; decorations border, title, menu and minimise.
  const std::string motif = run("xprop -id " + id(window) + " _MOTIF_WM_HINTS");
  EXPECT_NE(motif.find("0x3, 0x2c, 0x3a"), std::string::npos) << motif;
  const std::string properties = run("xprop -id " + id(window));
  // The program's name as instance and, capitalised, as class: what a desktop file's
  // StartupWMClass names. No user time yet (0 would keep the window from the focus).
  EXPECT_NE(properties.find("WM_CLASS(STRING) = \"facet_window_te\", \"Facet_window_te\"\n"), std::string::npos)
      << properties;
  EXPECT_EQ(properties.find("_NET_WM_USER_TIME"), std::string::npos) << properties;
  EXPECT_NE(properties.find("_NET_WM_NAME(UTF8_STRING) = \"VTR Updater X11\""), std::string::npos) << properties;
  // Both protocols are announced: the close button's message and the ping the loop answers.
  EXPECT_NE(properties.find("WM_DELETE_WINDOW, _NET_WM_PING"), std::string::npos) << properties;
  EXPECT_EQ(window.getSize(GeometryFlag::Client), (Size{627, 335}));

  // Marking the window modified prefixes the title with an asterisk. The test reads the property
  // straight after the call, without pumping the loop.
  window.setModified(true);
  EXPECT_NE(run("xprop -id " + id(window) + " _NET_WM_NAME").find("\"*VTR Updater X11\""), std::string::npos);
  // Icon 1 is expected to appear as a 16 by 16 entry in _NET_WM_ICON.
  window.setIcon(1);
  EXPECT_NE(run("xprop -id " + id(window) + " _NET_WM_ICON").find("Icon (16 x 16)"), std::string::npos);
}

TEST_F(X11Test, LayeredWindowReceivesPremultipliedPixels)
{
  RecordingWindow window;
  auto parameters = updaterParameters("Layered");
  parameters.options |= WindowCreationParameters::eLayered;
  parameters.flags |= WindowCreationParameters::ePositionGiven;
  // The size is given so the screenshot below has a known width of 64.
  parameters.rect = Rect::fromSize(10, 10, 64, 32);
  ASSERT_TRUE(window.createStandalone(parameters));
  window.setVisible(true);
  // The wait is for the window to become viewable rather than painted, as its content arrives
  // through presentLayered below.
  ASSERT_TRUE(pumpUntil([&] { return run("xwininfo -id " + id(window)).find("IsViewable") != std::string::npos; }));
  Picture picture;
  ASSERT_TRUE(picture.allocate(64, 32));
  picture.fill(0x803264C8); // B 200, G 100, R 50, A 128
  window.presentLayered(picture);
  // Depth 32 shows the window was given a visual with an alpha channel.
  EXPECT_NE(run("xwininfo -id " + id(window)).find("Depth: 32"), std::string::npos);
  const std::string path = std::string(SCREENSHOT_DIRECTORY) + "/x11-layered.png";
  run("import -window " + id(window) + " " + path);
  Picture shot;
  ASSERT_TRUE(loadScreenshot(path, shot));
  ASSERT_EQ(shot.width(), 64u);
  // Each channel is expected multiplied by alpha 128/255: red 50 gives 0x19 (25), green 100 gives
  // 0x32 (50), blue 200 gives 0x64 (100). Alpha is masked off before comparing.
  EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, 0x193264u);
}

TEST_F(X11Test, FullScreenWithoutAWindowManagerCoversTheScreenAndComesBack)
{
  RecordingWindow window;
  auto parameters = updaterParameters("Full");
  parameters.flags |= WindowCreationParameters::ePositionGiven;
  // The position is given so the place the window returns to can be checked after leaving full
  // screen.
  parameters.rect = Rect::fromSize(40, 30, 627, 335);
  showAndWaitForPaint(window, parameters);
  window.enterFullScreen();
  EXPECT_TRUE(window.isFullScreen());
  // Full screen is expected to cover a 1280 by 1024 screen with the client area at the origin. The
  // loop is pumped until the server has applied the new geometry.
  ASSERT_TRUE(pumpUntil([&] { return window.getSize(GeometryFlag::Client) == Size{1280, 1024}; }));
  EXPECT_EQ(window.getPosition(GeometryFlag::Client), (Point{0, 0}));
  window.leaveFullScreen();
  EXPECT_FALSE(window.isFullScreen());
  ASSERT_TRUE(pumpUntil([&] { return window.getSize(GeometryFlag::Client) == Size{627, 335}; }));
  // Leaving restores both the size and the given position 40, 30.
  EXPECT_EQ(window.getPosition(GeometryFlag::Client), (Point{40, 30}));
}

TEST_F(X11Test, RawMotionComesFromXInput)
{
  RecordingWindow window;
  showAndWaitForPaint(window, updaterParameters("Raw"));
  // The pointer is placed inside the window before raw mode begins.
  run("xdotool mousemove --window " + id(window) + " 100 100");
  window.beginRawMouse();
  run("xdotool mousemove_relative 6 4");
  ASSERT_TRUE(pumpUntil([&] { return !window.ofType(EventType::RawMouseMotion).empty(); }));
  window.endRawMouse();
  double dx = 0, dy = 0;
  // All recorded raw events are summed, as the 6 by 4 move may arrive split over several events.
  // The expected totals are the move times the factor below.
  for (const auto& record : window.ofType(EventType::RawMouseMotion)) {
    dx += record.raw.dx;
    dy += record.raw.dy;
  }
  const double factor = std::pow(10.0, 1.747) * 0.019;
  EXPECT_NEAR(dx, 6 * factor, 1e-6);
  EXPECT_NEAR(dy, 4 * factor, 1e-6);
}

TEST_F(X11Test, XftDpiChangeReachesAwareWindowsAsAPictureScale)
{
  RecordingWindow window;
  auto parameters = updaterParameters("Scale");
  // The window declares itself per-monitor aware and asks for a whole-number picture scale; both
  // settings are what the assertions at the end depend on.
  parameters.perMonitorDpiAware = true;
  parameters.integralPictureScale = true;
  showAndWaitForPaint(window, parameters);
  EXPECT_EQ(window.dpi(), 96u);
  // Sets Xft.dpi in the root window's RESOURCE_MANAGER property. The property is removed before
  // asserting, so a failed wait does not leave 144 dpi for the tests that follow.
  run("xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER 'Xft.dpi:\t144\n'");
  const bool changed = pumpUntil([&] { return !window.ofType(EventType::WindowScaleChanged).empty(); });
  run("xprop -root -remove RESOURCE_MANAGER");
  ASSERT_TRUE(changed);
  EXPECT_EQ(window.dpi(), 144u);
  // At 144 dpi the coordinate scale is 144/96 = 1.5, while the whole-number picture scale is
  // expected to round up to 2.
  EXPECT_EQ(window.pictureScale(), 2.0f);
  EXPECT_EQ(window.coordinateScale(), 1.5f);
}

TEST_F(X11Test, XdotoolKeysAndClicksArriveAsFacetEvents)
{
  // The pointer starts outside the window, so its arrival is seen.
  run("xdotool mousemove 1270 1010");
  RecordingWindow window;
  showAndWaitForPaint(window, updaterParameters("Input"));
  window.focus();
  ASSERT_TRUE(pumpUntil([&] { return !window.ofType(EventType::WindowFocused).empty(); }));
  // Drops the events from creation and focus, so the indices below count only the typed keys.
  window.clear();

  run("xdotool key a shift+b Escape");
  // a, shift+b and Escape give four presses, because Shift is its own press at index 1, so the
  // test waits for four releases.
  ASSERT_TRUE(pumpUntil([&] { return window.ofType(EventType::KeyUp).size() >= 4; }));
  const auto downs = window.ofType(EventType::KeyDown);
  ASSERT_GE(downs.size(), 4u);
  EXPECT_EQ(downs[0].keyDown.keyCode, uint32_t('A'));
  EXPECT_EQ(downs[0].keyDown.physicalKey, 'A');
  EXPECT_TRUE(downs[0].keyDown.firstPress);
  // b pressed with Shift held is reported as Modifier::Shift combined with 'B'.
  EXPECT_EQ(downs[2].keyDown.keyCode, Modifier::Shift | 'B');
  EXPECT_EQ(downs[3].keyDown.keyCode, uint32_t(Key::Escape));
  const auto texts = window.ofType(EventType::Text);
  // Only a and B produce text; Shift and Escape produce none.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "a");
  EXPECT_EQ(texts[1].text, "B");

  window.clear();
  // Two clicks of button 1 at 30, 40 in window coordinates, 80 ms apart.
  run("xdotool mousemove --window " + id(window) + " 30 40 click --repeat 2 --delay 80 1");
  ASSERT_TRUE(pumpUntil([&] { return window.ofType(EventType::MouseButton).size() >= 4; }));
  const auto buttons = window.ofType(EventType::MouseButton);
  std::vector<int32_t> actions;
  actions.reserve(buttons.size());
  for (const auto& record : buttons)
    actions.push_back(record.button.action);
  // A press is 1 and a release is 2. The second press, 80 ms after the first, is expected as 3
  // instead of 1.
  EXPECT_EQ(actions, (std::vector<int32_t>{1, 2, 3, 2}));
  EXPECT_EQ(buttons[0].button.x, 30);
  EXPECT_EQ(buttons[0].button.y, 40);
  EXPECT_EQ(buttons[0].button.button, 1);
  EXPECT_FALSE(window.ofType(EventType::MouseEnter).empty());

  // X reports wheel turns as presses of buttons 4 and 5; button 5 is expected to give one vertical
  // step of -120.
  run("xdotool click 5");
  ASSERT_TRUE(pumpUntil([&] { return !window.ofType(EventType::MouseWheel).empty(); }));
  EXPECT_EQ(window.ofType(EventType::MouseWheel)[0].wheel.delta, -120);
  EXPECT_EQ(window.ofType(EventType::MouseWheel)[0].wheel.vertical, 1);
}

TEST_F(X11Test, ClosingThroughTheWindowManagerProtocolAsksTheApplication)
{
  RecordingWindow window;
  showAndWaitForPaint(window, updaterParameters("Closing"));
  // While quitting is refused, a close request must leave the window alive. Once quitting is
  // allowed, the same request destroys it.
  application().allowQuit = false;
  // xdotool's windowclose destroys; a WM_DELETE_WINDOW message is what a close button sends.
  window.impl()->windowCloseRequested();
  EXPECT_NE(window.impl(), nullptr);
  application().allowQuit = true;
  // The handle is taken while the window still exists. After destruction, xwininfo prints no Width
  // for the id.
  const std::string handle = id(window);
  window.impl()->windowCloseRequested();
  EXPECT_EQ(window.impl(), nullptr);
  EXPECT_EQ(run("xwininfo -id " + handle).find("Width"), std::string::npos);
}

namespace {
// Runs the present test twice, with X shared memory and with plain image transfers, chosen by the
// boolean parameter.
class X11PresentTest : public X11Test, public testing::WithParamInterface<bool> {};
} // namespace

TEST_P(X11PresentTest, PresentedPictureShowsOnScreenPixelForPixel)
{
  // KELO_FACET_XSHM is set before the window is created and removed after its first paint, so only
  // this window's present path is chosen by it.
  const bool sharedMemory = GetParam();
  ::setenv("KELO_FACET_XSHM", sharedMemory ? "1" : "0", 1);
  Picture canvas;
  ASSERT_TRUE(canvas.allocate(627, 335));
  // Each channel follows x or y at a different rate (red x*7, green y*5, blue x+y, each modulo
  // 256). A shifted row, a swapped channel or a lost byte therefore changes pixels.
  for (uint32_t y = 0; y < canvas.height(); ++y)
    for (uint32_t x = 0; x < canvas.width(); ++x)
      canvas.row(y)[x] = 0xFF000000u | ((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | ((x + y) & 0xFF);
  RecordingWindow window;
  // Every paint presents the whole canvas; all other event types are left unhandled.
  window.handler = [&](uint32_t type, void* data) {
    if (type != EventType::WindowPaint)
      return false;
    static_cast<tPaintData*>(data)->context->present(canvas);
    return true;
  };
  showAndWaitForPaint(window, updaterParameters("Present"));
  ::unsetenv("KELO_FACET_XSHM");

  const std::string path =
      std::string(SCREENSHOT_DIRECTORY) + "/x11-present-" + (sharedMemory ? "shm" : "putimage") + ".png";
  run("import -window " + id(window) + " " + path);
  Picture shot;
  ASSERT_TRUE(loadScreenshot(path, shot)) << path;
  ASSERT_EQ(shot.width(), 627u);
  ASSERT_EQ(shot.height(), 335u);
  // Alpha is masked off on both sides, so only colour is compared.
  size_t differences = 0;
  for (uint32_t y = 0; y < 335; ++y)
    for (uint32_t x = 0; x < 627; ++x)
      differences += (shot.pixel(x, y) & 0xFFFFFF) != (canvas.pixel(x, y) & 0xFFFFFF);
  EXPECT_EQ(differences, 0u);

  // A dirty rectangle replaces only its own pixels.
  canvas.fill(0xFF00FF00);
  // The rectangle runs from 100, 50 up to, but not including, 140, 90. The handler presents the
  // whole green canvas, yet only pixels inside the rectangle may turn green: 139, 89 is inside,
  // while 140, 89 and 99, 50 keep the old pattern.
  window.invalidate({100, 50, 140, 90});
  ASSERT_TRUE(pumpUntil([&] { return window.ofType(EventType::WindowPaint).size() >= 2; }));
  // The second screenshot's name is the first with .png cut off and -dirty.png added.
  const std::string dirtyPath = path.substr(0, path.size() - 4) + "-dirty.png";
  run("import -window " + id(window) + " " + dirtyPath);
  ASSERT_TRUE(loadScreenshot(dirtyPath, shot));
  EXPECT_EQ(shot.pixel(100, 50) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(shot.pixel(139, 89) & 0xFFFFFF, 0x00FF00u);
  EXPECT_NE(shot.pixel(140, 89) & 0xFFFFFF, 0x00FF00u);
  EXPECT_NE(shot.pixel(99, 50) & 0xFFFFFF, 0x00FF00u);
}

// Names the two instances SharedMemory and PutImage instead of numbering them.
INSTANTIATE_TEST_SUITE_P(X11Paths, X11PresentTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "SharedMemory" : "PutImage");
                         });

TEST_F(X11Test, MessageBoxAnswersYesAndNoThroughRealClicks)
{
  struct tCase {
    size_t buttonIndex;
    int expected;
  };
  // Each case names the button to click, Yes at index 0 or No at index 1, and the answer it must
  // produce.
  for (const tCase c : {tCase{0, Kelo::Orbis::eYes}, tCase{1, Kelo::Orbis::eNo}}) {
    std::atomic<bool> clicked{false};
    // showMessageBox blocks the test thread until the dialog is answered, so a second thread finds
    // the dialog and clicks. It tries up to 200 times, 50 ms apart.
    std::thread clicker([&] {
      // Find the dialog, then click the button where the dialog lays it out.
      for (int attempt = 0; attempt < 200 && !clicked; ++attempt) {
        const std::string found = run("xdotool search --name '^Kelo Question$'");
        if (!found.empty()) {
          const std::string window = found.substr(0, found.find('\n'));
          const std::string info = run("xwininfo -id " + window);
          const Size client{number(info, "Width"), number(info, "Height")};
          // A window found by its title may not be mapped yet; the click waits for a positive
          // width and IsViewable.
          if (client.width > 0 && info.find("IsViewable") != std::string::npos) {
            // buttonRect computes the rectangle the dialog uses for this button out of two at this
            // client size. The click lands 10 pixels inside its top-left corner.
            const Rect button = DETAIL::MessageBoxDialog::buttonRect(client, 2, c.buttonIndex);
            run("import -window " + window + " " + SCREENSHOT_DIRECTORY + "/x11-message-box.png");
            run("xdotool mousemove --window " + window + " " + std::to_string(button.left + 10) + " " +
                std::to_string(button.top + 10) + " click 1");
            clicked = true;
            break;
          }
        }
        std::this_thread::sleep_for(50ms);
      }
    });
    const int answer = Kelo::Orbis::showMessageBox("Proceed with the update?", Kelo::Orbis::eButtonsYesNo,
                                                   Kelo::Orbis::eNo, Kelo::Orbis::eIconQuestion, "Kelo Question");
    // Joined before checking, so the clicker's last write to clicked is complete.
    clicker.join();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(answer, c.expected) << "button " << c.buttonIndex;
  }
}

// A box belongs to the main window: transient for it, a modal dialog of fixed size centred on
// it; Escape answers No for Yes and No.
TEST_F(X11Test, MessageBoxIsAModalDialogOfTheMainWindow)
{
  RecordingWindow window;
  showAndWaitForPaint(window, updaterParameters("Owner"));
  // The main window becomes the box's owner. It is cleared again after the box closes, so later
  // tests start without one.
  application().setMainWindow(&window);
  const std::string owner = id(window);
  std::string properties;
  std::string ownerInfo;
  std::string boxInfo;
  // While the box is up, the inspector records its properties and geometry and the owner's
  // geometry, then presses Escape to answer it.
  std::thread inspector([&] {
    for (int attempt = 0; attempt < 200; ++attempt) {
      const std::string found = run("xdotool search --name '^Kelo Owned$'");
      if (!found.empty()) {
        const std::string box = found.substr(0, found.find('\n'));
        boxInfo = run("xwininfo -id " + box);
        if (boxInfo.find("IsViewable") != std::string::npos) {
          properties = run("xprop -id " + box);
          ownerInfo = run("xwininfo -id " + owner);
          run("xdotool key Escape");
          return;
        }
      }
      std::this_thread::sleep_for(50ms);
    }
  });
  const int answer = Kelo::Orbis::showMessageBox("Stop the update?", Kelo::Orbis::eButtonsYesNo, Kelo::Orbis::eNo,
                                                 Kelo::Orbis::eIconQuestion, "Kelo Owned");
  inspector.join();
  application().setMainWindow(nullptr);
  EXPECT_EQ(answer, Kelo::Orbis::eNo);
  char transient[64];
  // xprop prints the owner's id in hex, so the decimal handle is parsed with std::stoul and
  // formatted the same way.
  std::snprintf(transient, sizeof transient, "WM_TRANSIENT_FOR(WINDOW): window id # 0x%lx", std::stoul(owner));
  EXPECT_NE(properties.find(transient), std::string::npos) << properties;
  EXPECT_NE(properties.find("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << properties;
  EXPECT_NE(properties.find("_NET_WM_STATE(ATOM) = _NET_WM_STATE_MODAL"), std::string::npos) << properties;
  const int width = number(boxInfo, "Width");
  // A minimum size equal to the width xwininfo reported is the test's sign of a fixed size.
  EXPECT_NE(properties.find("program specified minimum size: " + std::to_string(width)), std::string::npos)
      << properties;
  // Centred on the owner, give or take a pixel of rounding.
  const int ownerCentre = number(ownerInfo, "Absolute upper-left X") + number(ownerInfo, "Width") / 2;
  const int boxCentre = number(boxInfo, "Absolute upper-left X") + width / 2;
  EXPECT_NEAR(boxCentre, ownerCentre, 1) << ownerInfo << boxInfo;
}

TEST_F(X11Test, MessageBoxEnterAnswersTheDefaultButton)
{
  std::thread typist([] {
    // Return is pressed only once the box is viewable, so the key reaches a box that is shown.
    for (int attempt = 0; attempt < 200; ++attempt) {
      const std::string found = run("xdotool search --name '^Kelo Enter$'");
      if (!found.empty() &&
          run("xwininfo -id " + found.substr(0, found.find('\n'))).find("IsViewable") != std::string::npos) {
        run("xdotool key Return");
        return;
      }
      std::this_thread::sleep_for(50ms);
    }
  });
  // Yes/No/Cancel with No as the default.
  const int answer = Kelo::Orbis::showMessageBox("Save the changes?", Kelo::Orbis::eButtonsYesNoCancel,
                                                 Kelo::Orbis::eNo, Kelo::Orbis::eIconQuestion, "Kelo Enter");
  typist.join();
  // Return answers the default button, No here, not the first button, Yes.
  EXPECT_EQ(answer, Kelo::Orbis::eNo);
}
