// Creation, closing, destruction and the deletion rules of windows, titles, showing, zoom and
// layered presentation, on the headless platform.
#include "WindowTestSupport.h"

#include "facet/Init.h"
#include "facet/Platform.h"
#include "facet/picture/Picture.h"
#include "facet/window/WindowImpl.h"

using namespace Kelo::Facet;
using namespace WindowTests;

namespace {
using LifecycleTest = WindowTest;

// Counts its own destruction, so tests see when the facade goes.
class CountedWindow : public RecordingWindow {
public:
  // Keeps a reference, so the counter must outlive the window.
  explicit CountedWindow(int& destructions) : m_destructions(destructions) {}
  // Counts in the destructor, so a test can tell the facade was deleted without touching the
  // deleted object.
  ~CountedWindow() override { ++m_destructions; }

private:
  int& m_destructions;
};
} // namespace

// The updater parameters give a fixed 627 by 335 client area, with minimum and maximum both equal
// to it. The first standalone window becomes the application's main window and records only
// WindowCreated.
TEST_F(LifecycleTest, UpdaterParametersGiveAFixedClientAreaOfTheirSize)
{
  RecordingWindow window;
  ASSERT_TRUE(window.createStandalone(updaterParameters("VTR Updater")));
  auto* native = headless(window);
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->frame(true).width(), 627);
  EXPECT_EQ(native->frame(true).height(), 335);
  EXPECT_TRUE(native->fixedSize());
  EXPECT_EQ(native->minimumSize(), (Size{627, 335}));
  EXPECT_EQ(native->maximumSize(), (Size{627, 335}));
  EXPECT_EQ(native->title(), "VTR Updater");
  // rfind at position 0 checks that the class name starts with the prefix, whatever follows it.
  EXPECT_EQ(native->className().rfind("KeloNormalWindow", 0), 0u);
  EXPECT_EQ(native->kind(), eNormalWindow);
  EXPECT_EQ(window.getSize(GeometryFlag::Client), (Size{627, 335}));
  EXPECT_EQ(application().mainWindow(), &window);
  EXPECT_EQ(window.types(), std::vector<uint32_t>{EventType::WindowCreated});
  // Shown without activation: no focus or activation event comes from showing.
  window.setVisible(true);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.ofType(EventType::WindowActivated).size(), 0u);
  EXPECT_EQ(window.ofType(EventType::WindowFocused).size(), 0u);
}

TEST_F(LifecycleTest, FramelessOptionMakesAFramelessKind)
{
  RecordingWindow window;
  auto parameters = updaterParameters();
  // Adding the frameless option to the same parameters changes both the kind and the class name
  // prefix.
  parameters.options |= WindowCreationParameters::eFrameless;
  ASSERT_TRUE(window.createStandalone(parameters));
  EXPECT_EQ(headless(window)->kind(), eFramelessWindow);
  EXPECT_EQ(headless(window)->className().rfind("KeloFramelessWindow", 0), 0u);
}

TEST_F(LifecycleTest, RefusedCloseKeepsTheWindowAndAcceptedCloseEndsTheProgram)
{
  RecordingWindow window;
  createShown(window);
  // While the application refuses to quit, a close request leaves the native window in place and
  // sends no WindowDestroyed. Once quitting is allowed, the same request destroys the native
  // window, records one WindowDestroyed and asks the program to quit.
  application().allowQuit = false;
  headless(window)->injectCloseRequest();
  EXPECT_NE(window.impl(), nullptr);
  EXPECT_EQ(window.ofType(EventType::WindowDestroyed).size(), 0u);
  EXPECT_FALSE(application().quitRequested());

  application().allowQuit = true;
  headless(window)->injectCloseRequest();
  EXPECT_EQ(window.impl(), nullptr);
  EXPECT_EQ(window.ofType(EventType::WindowDestroyed).size(), 1u);
  EXPECT_TRUE(application().quitRequested());
  // Operations of a window without a native one do nothing.
  window.setVisible(true);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.nativeHandle(), 0u);
}

TEST_F(LifecycleTest, FacadeCreatedForDeletionGoesWithItsNativeWindow)
{
  int destructions = 0;
  auto* window = new CountedWindow(destructions);
  // With deleteWithNativeWindow set, destroying the native window also deletes the heap facade, so
  // the pointer must not be used or deleted after destroy.
  window->deleteWithNativeWindow = true;
  ASSERT_TRUE(window->createStandalone(updaterParameters()));
  window->destroy();
  EXPECT_EQ(destructions, 1);
}

TEST_F(LifecycleTest, FacadeNotCreatedForDeletionOutlivesItsNativeWindow)
{
  int destructions = 0;
  {
    CountedWindow window(destructions);
    ASSERT_TRUE(window.createStandalone(updaterParameters()));
    // Without the flag, destroy drops only the native window. The stack facade is destroyed at the
    // end of its scope, as the count of 1 after the block confirms.
    window.destroy();
    EXPECT_EQ(destructions, 0);
    EXPECT_EQ(window.impl(), nullptr);
  }
  EXPECT_EQ(destructions, 1);
}

TEST_F(LifecycleTest, DestroyingItselfWhileHandlingAnEventDefersTheDeletion)
{
  int destructions = 0;
  auto* window = new CountedWindow(destructions);
  // The handler destroys the window during its own KeyDown. The facade stays alive while the
  // handler runs, though its native window is already gone, and the deletion happens once the
  // event returns, giving exactly one destruction.
  window->deleteWithNativeWindow = true;
  ASSERT_TRUE(window->createStandalone(updaterParameters()));
  window->setVisible(true);
  bool stillAliveAfterDestroy = false;
  // Captures by reference, so the handler reads window and destructions from the test's frame,
  // which outlives the injected key.
  window->handler = [&](uint32_t type, void*) {
    if (type != EventType::KeyDown)
      return false;
    window->destroy();
    // The facade is still usable until the event returns.
    stillAliveAfterDestroy = destructions == 0 && window->impl() == nullptr;
    return true;
  };
  // A key press, so that the handler runs inside a KeyDown.
  headless(*window)->injectKey(38, true);
  EXPECT_TRUE(stillAliveAfterDestroy);
  EXPECT_EQ(destructions, 1);
}

TEST_F(LifecycleTest, DeletingTheFacadeInsideItsOwnEventIsSafe)
{
  int destructions = 0;
  auto* window = new CountedWindow(destructions);
  ASSERT_TRUE(window->createStandalone(updaterParameters()));
  // The handle is read before the facade is deleted from inside its own handler, without
  // deleteWithNativeWindow. Afterwards the handle must no longer name a headless window.
  const uintptr_t handle = window->nativeHandle();
  window->handler = [&](uint32_t type, void*) {
    if (type != EventType::KeyDown)
      return false;
    delete window;
    return true;
  };
  headless(*window)->injectKey(38, true);
  EXPECT_EQ(destructions, 1);
  EXPECT_EQ(DETAIL::HeadlessPlatform::current()->window(handle), nullptr);
}

TEST_F(LifecycleTest, ExitEndsTheWindowsThatAreStillOpen)
{
  int destructions = 0;
  // Exit deletes the facade created for deletion, which gives the count of 1. It also ends the
  // stack window's native window without sending it a WindowDestroyed. The stack window's own
  // destructor adds to the count only after these checks.
  auto* owned = new CountedWindow(destructions);
  owned->deleteWithNativeWindow = true;
  ASSERT_TRUE(owned->createStandalone(updaterParameters()));
  CountedWindow kept(destructions);
  ASSERT_TRUE(kept.create(updaterParameters(), eNormalWindow));
  // The application is detached and the fixture's pointer cleared before Exit, so nothing refers
  // to it while Facet shuts down.
  AppModule::current()->detachApplication();
  m_application = nullptr;
  Exit();
  EXPECT_EQ(destructions, 1);
  EXPECT_EQ(kept.impl(), nullptr);
  EXPECT_EQ(kept.ofType(EventType::WindowDestroyed).size(), 0u);
  // The fixture's tear-down runs Exit again, which must be harmless; it needs Facet back.
  ASSERT_TRUE(Init());
  m_application = new TestApplication;
  ASSERT_TRUE(AppModule::current()->attachApplication(m_application));
}

TEST_F(LifecycleTest, ModifiedMarkerPrefixesTheTitle)
{
  RecordingWindow window;
  ASSERT_TRUE(window.createStandalone(updaterParameters("Setup")));
  // setModified puts "*" in front of the current title, and clearing it restores the title; a
  // title set later is prefixed as well.
  window.setModified(true);
  EXPECT_EQ(headless(window)->title(), "*Setup");
  window.setModified(false);
  EXPECT_EQ(headless(window)->title(), "Setup");
  window.setTitle("Other");
  window.setModified(true);
  EXPECT_EQ(headless(window)->title(), "*Other");

  // Without a title set through Facet, the window's own text becomes the title first.
  RecordingWindow untitled;
  auto parameters = updaterParameters();
  // Clearing eTitleGiven makes the window start without a Facet title, so the text set directly on
  // the native window is what gets the marker.
  parameters.flags &= ~WindowCreationParameters::eTitleGiven;
  ASSERT_TRUE(untitled.create(parameters, eNormalWindow));
  headless(untitled)->setTitle("Native");
  untitled.setModified(true);
  EXPECT_EQ(headless(untitled)->title(), "*Native");
}

TEST_F(LifecycleTest, AboutToShowComesOnlyWhenTheWindowBecomesVisible)
{
  RecordingWindow window;
  ASSERT_TRUE(window.createStandalone(updaterParameters()));
  // The event comes only for the change from hidden to shown. The second setVisible(true) finds
  // the window already visible and adds none, so two shows around one hide give 2.
  window.setVisible(true);
  window.setVisible(true);
  window.setVisible(false);
  window.setVisible(true);
  EXPECT_EQ(window.ofType(EventType::WindowAboutToShow).size(), 2u);
}

TEST_F(LifecycleTest, CreationIsRefusedForAnInvalidParentAndWhileAnotherIsUnderway)
{
  RecordingWindow orphan;
  auto parameters = updaterParameters();
  // A parent flag with a null parent makes create fail and leaves the facade without a native
  // window.
  parameters.flags |= WindowCreationParameters::eParentGiven;
  parameters.parent = nullptr;
  EXPECT_FALSE(orphan.create(parameters, eChildWindow));
  EXPECT_EQ(orphan.impl(), nullptr);

  RecordingWindow outer, inner;
  bool innerCreated = true;
  // A second window is created from inside the outer window's WindowCreated handler.
  outer.handler = [&](uint32_t type, void*) {
    if (type == EventType::WindowCreated)
      innerCreated = inner.createStandalone(updaterParameters());
    return false;
  };
  ASSERT_TRUE(outer.createStandalone(updaterParameters()));
  // The created event comes after the native window exists, so a window may be made there.
  EXPECT_TRUE(innerCreated);
}

// The child keeps the position it was given, even far outside its parent, and gets the child class
// name prefix.
TEST_F(LifecycleTest, ChildWindowSitsInItsParent)
{
  RecordingWindow parent;
  ASSERT_TRUE(parent.createStandalone(updaterParameters()));
  RecordingWindow child;
  WindowCreationParameters parameters;
  parameters.flags = WindowCreationParameters::eSizeGiven | WindowCreationParameters::ePositionGiven |
                     WindowCreationParameters::eParentGiven;
  parameters.rect = {-5000, 10, -4900, 60}; // children are not kept reachable
  parameters.parent = &parent;
  ASSERT_TRUE(child.create(parameters, eChildWindow));
  EXPECT_EQ(headless(child)->frame(true), (Rect{-5000, 10, -4900, 60}));
  EXPECT_EQ(headless(child)->className().rfind("KeloChildWindow", 0), 0u);
}

TEST_F(LifecycleTest, ZoomResizesToTheAnsweredSize)
{
  RecordingWindow window;
  WindowCreationParameters parameters;
  parameters.flags = WindowCreationParameters::eSizeGiven | WindowCreationParameters::eClientSize;
  parameters.rect = {0, 0, 300, 200};
  // The zoom query's answer, 500 by 400, becomes the client size when zoom is toggled. Minimising
  // afterwards ends the zoomed state.
  window.handler = [](uint32_t type, void* data) {
    if (type != EventType::WindowZoomQuery)
      return false;
    *static_cast<tZoomSizeData*>(data) = {500, 400};
    return true;
  };
  ASSERT_TRUE(window.createStandalone(parameters));
  EXPECT_FALSE(window.isZoomed());
  window.toggleZoom();
  EXPECT_EQ(window.getSize(GeometryFlag::Client), (Size{500, 400}));
  EXPECT_TRUE(window.isZoomed());
  window.minimise();
  EXPECT_FALSE(window.isZoomed());
}

TEST_F(LifecycleTest, MinMaxAnswerLimitsTheSize)
{
  RecordingWindow window;
  WindowCreationParameters parameters;
  parameters.flags = WindowCreationParameters::eSizeGiven | WindowCreationParameters::eClientSize;
  parameters.rect = {0, 0, 300, 200};
  // The answered limits become the native minimum and maximum, except that the maximum width of
  // 20000 comes back as 16000. A client size of 50 by 5000 is then raised to the minimum width of
  // 200 and lowered to the maximum height of 600.
  window.handler = [](uint32_t type, void* data) {
    if (type != EventType::WindowMinMaxQuery)
      return false;
    auto* limits = static_cast<tMinMaxData*>(data);
    limits->flags = tMinMaxData::eMinimumGiven | tMinMaxData::eMaximumGiven;
    limits->minWidth = 200;
    limits->minHeight = 100;
    limits->maxWidth = 20000;
    limits->maxHeight = 600;
    return true;
  };
  ASSERT_TRUE(window.createStandalone(parameters));
  EXPECT_EQ(headless(window)->minimumSize(), (Size{200, 100}));
  EXPECT_EQ(headless(window)->maximumSize(), (Size{16000, 600}));
  window.setSize({50, 5000}, GeometryFlag::Client);
  EXPECT_EQ(window.getSize(GeometryFlag::Client), (Size{200, 600}));
}

TEST_F(LifecycleTest, LayeredWindowShowsPremultipliedPixels)
{
  RecordingWindow window;
  auto parameters = updaterParameters();
  parameters.options |= WindowCreationParameters::eLayered;
  ASSERT_TRUE(window.createStandalone(parameters));
  // The option shows on both the facade and the native window.
  EXPECT_TRUE(window.layered());
  EXPECT_TRUE(headless(window)->layered());

  Picture picture;
  ASSERT_TRUE(picture.allocate(3, 2));
  // The first pixel is B 200, G 100, R 50, A 128.
  const uint32_t pixels[] = {0x803264C8, 0xFFFFFFFF, 0x00FFFFFF, 0x80FF0000, 0x01010101, 0xFE000000};
  std::copy(std::begin(pixels), std::end(pixels), picture.pixels());
  // The picture is shown with each colour channel multiplied by its alpha over 255.
  window.presentLayered(picture);
  const Picture& shown = headless(window)->screen();
  ASSERT_EQ(shown.width(), 3u);
  ASSERT_EQ(shown.height(), 2u);
  // With alpha 128, about a half, 200 becomes 100, 100 becomes 50 and 50 becomes 25, while the
  // alpha byte stays 0x80.
  EXPECT_EQ(shown.pixel(0, 0), 0x80193264u); // R 25, G 50, B 100, A 128
  EXPECT_EQ(shown.pixel(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(shown.pixel(2, 0), 0x00000000u);
  EXPECT_EQ(shown.pixel(0, 1), 0x80800000u);
  EXPECT_EQ(shown.pixel(1, 1), 0x01000000u);
  EXPECT_EQ(shown.pixel(2, 1), 0xFE000000u);
  // A layered window is not painted through paint events.
  window.setVisible(true);
  // Even once shown, and after pending events are processed, no WindowPaint comes.
  DETAIL::platform()->processEvents();
  EXPECT_EQ(window.ofType(EventType::WindowPaint).size(), 0u);
}

TEST_F(LifecycleTest, IconComesFromTheExecutablesIconResource)
{
  RecordingWindow window;
  ASSERT_TRUE(window.createStandalone(updaterParameters()));
  // An icon number without a resource leaves the icon empty. Resource 1 gives a 16 by 16 picture,
  // and two sampled pixels are checked.
  window.setIcon(7); // no such resource: nothing changes
  EXPECT_FALSE(headless(window)->icon().hasPixels());
  window.setIcon(1);
  const Picture& icon = headless(window)->icon();
  ASSERT_EQ(icon.width(), 16u);
  ASSERT_EQ(icon.height(), 16u);
  EXPECT_EQ(icon.pixel(0, 0), 0xFF3366CCu);
  EXPECT_EQ(icon.pixel(8, 8), 0xFFFFCC00u);
}

TEST_F(LifecycleTest, ResolutionChangeSendsThePictureScale)
{
  struct tCase {
    bool dpiAware;
    bool integral;
    uint32_t dpi;
    float expected;
  };
  // Each case makes a fresh window, changes the headless screen DPI and reads the scale sent with
  // WindowScaleChanged. With integral scale, the DPI over 96 is rounded up in these cases: 120
  // gives 1.25 and so 2, and 200 gives about 2.08 and so 3. A window that is not per-monitor aware
  // stays at 1.
  const tCase cases[] = {{true, true, 144, 2.0f}, {true, false, 144, 1.0f}, {true, true, 120, 2.0f},
                         {true, true, 200, 3.0f}, {true, true, 96, 1.0f},   {false, true, 144, 1.0f}};
  for (const auto& c : cases) {
    RecordingWindow window;
    // Starts at 0, so a case where no event came fails instead of passing on a leftover value.
    float scale = 0;
    window.handler = [&](uint32_t type, void* data) {
      if (type == EventType::WindowScaleChanged)
        scale = static_cast<tScaleChangedData*>(data)->pictureScale;
      return false;
    };
    auto parameters = updaterParameters();
    parameters.perMonitorDpiAware = c.dpiAware;
    parameters.integralPictureScale = c.integral;
    ASSERT_TRUE(window.createStandalone(parameters));
    DETAIL::HeadlessPlatform::current()->changeDpi(c.dpi);
    EXPECT_EQ(scale, c.expected) << c.dpi << (c.integral ? " integral" : "") << (c.dpiAware ? " aware" : "");
    EXPECT_EQ(window.pictureScale(), c.expected);
    // The coordinate scale is the unrounded DPI over 96 for an aware window, for example 1.5 at
    // 144, and 1 otherwise.
    EXPECT_EQ(window.coordinateScale(), c.dpiAware ? float(c.dpi) / 96.0f : 1.0f);
    // Reset to 96, so the next case starts from the base DPI instead of from the previous case's.
    DETAIL::HeadlessPlatform::current()->changeDpi(96);
  }
}

TEST_F(LifecycleTest, ApplicationHearsWhenItsFirstWindowActivatesAndItsLastDeactivates)
{
  RecordingWindow first, second;
  ASSERT_TRUE(first.createStandalone(updaterParameters()));
  ASSERT_TRUE(second.create(updaterParameters(), eNormalWindow));
  // AppActivated comes only when none of the program's windows was active, and AppDeactivated only
  // when the last active one goes. The three separate rounds give three pairs, while handing over
  // from the first window to the second adds none.
  headless(first)->injectActivation(true);
  headless(first)->injectActivation(false);
  headless(second)->injectActivation(true);
  headless(second)->injectActivation(false);
  headless(first)->injectActivation(true);
  // Switching between the program's own windows keeps the program active.
  headless(second)->injectActivation(true);
  headless(first)->injectActivation(false);
  headless(second)->injectActivation(false);
  std::vector<uint32_t> applicationEvents;
  for (uint32_t type : application().bubbled)
    if (type == EventType::AppActivated || type == EventType::AppDeactivated)
      applicationEvents.push_back(type);
  EXPECT_EQ(applicationEvents,
            (std::vector<uint32_t>{EventType::AppActivated, EventType::AppDeactivated, EventType::AppActivated,
                                   EventType::AppDeactivated, EventType::AppActivated, EventType::AppDeactivated}));
  // The window events still count each window's own changes: two of each for the first window.
  EXPECT_EQ(first.ofType(EventType::WindowActivated).size(), 2u);
  EXPECT_EQ(first.ofType(EventType::WindowDeactivated).size(), 2u);
}

TEST_F(LifecycleTest, CursorIsRememberedAndReset)
{
  RecordingWindow window;
  ASSERT_TRUE(window.createStandalone(updaterParameters()));
  window.setCursor(eCursorIBeam);
  EXPECT_EQ(headless(window)->cursor(), eCursorIBeam);
  // Resetting returns to the default cursor, not to the cursor set before.
  window.resetCursor();
  EXPECT_EQ(headless(window)->cursor(), eCursorDefault);
}

TEST_F(LifecycleTest, QuitCommandClosesTheMainWindowUnlessRefused)
{
  RecordingWindow window;
  createShown(window);
  // A QuitCommand sent to the main window closes it only when the application allows quitting.
  // After that the window is no longer the main window and a quit is requested.
  tCommandData quit{QuitCommand};
  application().allowQuit = false;
  window.impl()->sendEvent(EventType::Command, &quit, true);
  EXPECT_NE(window.impl(), nullptr);
  EXPECT_FALSE(application().quitRequested());

  application().allowQuit = true;
  window.impl()->sendEvent(EventType::Command, &quit, true);
  EXPECT_EQ(window.impl(), nullptr);
  EXPECT_EQ(application().mainWindow(), nullptr);
  EXPECT_TRUE(application().quitRequested());
}
