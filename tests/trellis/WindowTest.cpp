// The window binding on the headless platform: ticks run update and paint into the canvas, the
// system's paint presents it, size and scale changes repaint everything.
#include "trellis/Window.h"
#include "facet/Init.h"
#include "facet/Platform.h"
#include "facet/clipboard/Clipboard.h"
#include "facet/clipboard/TextClipBoardFormat.h"
#include "facet/dragdrop/DragData.h"
#include "facet/dragdrop/DragRecord.h"
#include "facet/dragdrop/IDragDropDelegate.h"
#include "facet/headless/HeadlessPlatform.h"
#include "facet/headless/HeadlessWindow.h"
#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"
#include "facet/loop/EventTypes.h"
#include "trellis/WidgetTemplate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace Kelo::Trellis {
namespace {

using Facet::Rect;
namespace E = Facet::EventType;

struct TestModule : Facet::AppModule {
  bool init() override { return true; }
  void shutdown(bool) override {}
};
TestModule module;

// A widget that fills itself with its colour and counts its paints.
class Patch : public WidgetTemplate<Patch> {
public:
  explicit Patch(uint32_t colour) : m_colour(colour)
  {
    // The hook fills only the parts of the widget that the paint may touch. It counts a paint even
    // when no part is left.
    setPaintHook([](Patch& patch, const PaintContext& context) {
      ++patch.paints;
      for (const Rect& piece : context.pieces({0, 0, patch.getWidth(), patch.getHeight()}))
        context.canvas.fillRect(piece, patch.m_colour);
    });
  }
  InternedName getClassName() const override { return InternedName("Patch"); }
  void setColour(uint32_t colour)
  {
    m_colour = colour;
    // The request makes the next tick repaint this patch with the new colour.
    requestRepaint();
  }

  int paints = 0;

private:
  uint32_t m_colour;
};

// Counts the system's paints that reach the window.
class TestWindow : public Window<Facet::StandaloneWindow> {
public:
  int systemPaints = 0;
  bool onEvent(uint32_t type, void* data, void* source) override
  {
    // Counts each WindowPaint and still passes every event to the base handler.
    if (type == E::WindowPaint)
      ++systemPaints;
    return Window::onEvent(type, data, source);
  }
};

Facet::WindowCreationParameters parameters(int32_t width, int32_t height)
{
  Facet::WindowCreationParameters p;
  p.flags = Facet::WindowCreationParameters::eSizeGiven | Facet::WindowCreationParameters::eClientSize |
            Facet::WindowCreationParameters::eTitleGiven;
  p.rect = {0, 0, width, height};
  p.setTitle("Trellis window test");
  return p;
}

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ::setenv("KELO_FACET_PLATFORM", "headless", 1);
    ASSERT_TRUE(Facet::Init());
    m_application = new Facet::Application;
    // The new Application is attached to the current module here and detached in TearDown before
    // Exit.
    ASSERT_TRUE(Facet::AppModule::current()->attachApplication(m_application));
  }
  void TearDown() override
  {
    Facet::AppModule::current()->detachApplication();
    Facet::Exit();
  }

  // A 20 × 10 patch at (10, 5) on a root patch, the root of the window.
  void setPatches(TestWindow& window)
  {
    m_root = std::make_shared<Patch>(0xFF202020);
    m_child = std::make_shared<Patch>(0xFFE04040);
    m_root->addChild(m_child);
    m_child->setExplicitPosition(true);
    m_child->setPosition(10, 5);
    m_child->setSize(20, 10);
    // The tree is set before the native window exists; creation then sizes the pane and the root
    // to the window.
    window.setRootWidget(m_root);
  }
  // The window with its patches, created and shown.
  void createShown(TestWindow& window, int32_t width = 60, int32_t height = 40)
  {
    setPatches(window);
    ASSERT_TRUE(window.createStandalone(parameters(width, height)));
    window.setVisible(true);
    // Processing events delivers the show and the first paint, so the screen already holds the
    // tree when the test starts.
    Facet::DETAIL::platform()->processEvents();
  }
  static Facet::DETAIL::HeadlessWindow& headless(const Facet::WindowBase& window)
  {
    // Maps the native handle to the headless window, whose screen, cursor and pointer warps the
    // tests read.
    return *Facet::DETAIL::HeadlessPlatform::current()->window(window.nativeHandle());
  }
  void tick(TestWindow& window)
  {
    Facet::tTimerTickData data{nullptr, 40};
    // One TimerTick goes straight to the window, with no application loop running.
    window.sendEvent(E::TimerTick, &data, nullptr);
  }

  Facet::Application* m_application = nullptr;
  std::shared_ptr<Patch> m_root;
  std::shared_ptr<Patch> m_child;
};

TEST_F(WindowTest, CreationSizesPaneAndCanvasAndShowsTheTree)
{
  TestWindow window;
  createShown(window);
  EXPECT_TRUE(window.isTicking());
  EXPECT_EQ(window.Pane::getSize(), (Facet::Size{60, 40}));
  // At scale 1 the canvas is as wide as the 60-point client area.
  EXPECT_EQ(window.getCanvas().getPicture().width(), 60u);
  EXPECT_EQ(m_root->getWidth(), 60);
  const Facet::Picture& screen = headless(window).screen();
  EXPECT_EQ(screen.pixel(0, 0), 0xFF202020u);
  EXPECT_EQ(screen.pixel(10, 5), 0xFFE04040u);
  // The child covers 10..29 × 5..14, so (29, 14) is its last pixel and (30, 15) belongs to the
  // root.
  EXPECT_EQ(screen.pixel(29, 14), 0xFFE04040u);
  EXPECT_EQ(screen.pixel(30, 15), 0xFF202020u);
}

TEST_F(WindowTest, ATickWithNothingDirtyNeitherInvalidatesNorPaints)
{
  TestWindow window;
  createShown(window);
  const int rootPaints = m_root->paints;
  const int systemPaints = window.systemPaints;
  tick(window);
  // updateNow would deliver any pending system paint at once, so an unchanged count shows that
  // nothing was invalidated.
  window.updateNow();
  EXPECT_EQ(m_root->paints, rootPaints);
  EXPECT_EQ(window.systemPaints, systemPaints);
}

TEST_F(WindowTest, ATickPaintsTheDamagedWidgetAndTheNextPaintPresentsIt)
{
  TestWindow window;
  createShown(window);
  const int rootPaints = m_root->paints;
  m_child->setColour(0xFF40E040);
  tick(window);
  // Painted into the canvas at once, on the screen only after the system's paint.
  EXPECT_EQ(window.getCanvas().getPicture().pixel(10, 5), 0xFF40E040u);
  EXPECT_EQ(m_root->paints, rootPaints + 1);
  const Facet::Picture& screen = headless(window).screen();
  // screen is a reference, so the same object is read again after updateNow without another
  // lookup.
  EXPECT_EQ(screen.pixel(10, 5), 0xFFE04040u);
  const int systemPaints = window.systemPaints;
  window.updateNow();
  EXPECT_EQ(window.systemPaints, systemPaints + 1);
  EXPECT_EQ(screen.pixel(10, 5), 0xFF40E040u);
  EXPECT_EQ(screen.pixel(9, 5), 0xFF202020u);
}

TEST_F(WindowTest, AZeroHeightPaintsNothingUntilTheWindowHasAreaAgain)
{
  TestWindow window;
  createShown(window);
  // X has no windows without area; a minimised window on other systems reports one.
  window.Pane::setSize(60, 0);
  const int rootPaints = m_root->paints;
  m_child->setColour(0xFF4040E0);
  tick(window);
  // With zero height the tick paints nothing, not even the damaged child.
  EXPECT_EQ(m_root->paints, rootPaints);

  // Giving the client area back and processing events delivers the resize. The resize repaints
  // with the colour set while the window had no height.
  window.WindowBase::setSize({60, 30}, Facet::GeometryFlag::Client);
  Facet::DETAIL::platform()->processEvents();
  EXPECT_GT(m_root->paints, rootPaints);
  EXPECT_EQ(window.getCanvas().getPicture().height(), 30u);
  EXPECT_EQ(window.getCanvas().getPicture().pixel(10, 5), 0xFF4040E0u);
}

TEST_F(WindowTest, AScaleChangeReallocatesTheCanvasAndRepaintsAtTheNewScale)
{
  TestWindow window;
  createShown(window);
  Facet::tScaleChangedData data{2.0f};
  window.sendEvent(E::WindowScaleChanged, &data, nullptr);
  const Facet::Picture& canvas = window.getCanvas().getPicture();
  // The 60-point width at scale 2 needs 120 pixels.
  EXPECT_EQ(canvas.width(), 120u);
  // The child's (10, 5) lands at (20, 10), and its far corner (30, 15) becomes (60, 30), so (59,
  // 29) is its last pixel.
  EXPECT_EQ(canvas.pixel(20, 10), 0xFFE04040u);
  EXPECT_EQ(canvas.pixel(19, 10), 0xFF202020u);
  EXPECT_EQ(canvas.pixel(59, 29), 0xFFE04040u);
  EXPECT_EQ(canvas.pixel(60, 30), 0xFF202020u);
}

TEST_F(WindowTest, DestroyingTheNativeWindowStopsTheTicks)
{
  TestWindow window;
  createShown(window);
  ASSERT_TRUE(window.isTicking());
  window.destroy();
  Facet::DETAIL::platform()->processEvents();
  EXPECT_FALSE(window.isTicking());
  // With the native window gone, its tick timer is also removed from the application.
  EXPECT_TRUE(m_application->eventTimers().empty());
}

TEST_F(WindowTest, AnIdleTickStopsTheTicksAndQueuedWorkStartsThemAgain)
{
  struct tCase {
    const char* work;
    std::function<void(TestWindow&, Patch&)> queue;
    // The tick that does the last of the work also finds nothing left and stops the ticks.
    int ticksOfWork; // ticks until nothing is left to do
  };
  const tCase cases[] = {
      {"a repaint request", [](TestWindow&, Patch& child) { child.setColour(0xFF40E040); }, 1},
      {"a size change", [](TestWindow&, Patch& child) { child.setSize(21, 10); }, 1},
      {"a widget timer of three ticks", [](TestWindow&, Patch& child) { child.setTimer(3); }, 3},
      {"a posted call", [](TestWindow& window, Patch&) { static_cast<Pane&>(window).post([] {}); }, 1},
  };
  for (const tCase& test : cases) {
    SCOPED_TRACE(test.work);
    TestWindow window;
    createShown(window);
    tick(window);
    // The first tick after creation has nothing to do, so it pauses the ticks and removes the
    // application timer.
    ASSERT_FALSE(window.isTicking());
    EXPECT_TRUE(m_application->eventTimers().empty());

    test.queue(window, *m_child);
    // Queueing any of these restarts the ticks at once, on this thread.
    EXPECT_TRUE(window.isTicking());
    // Ticks 1 to n − 1 still have work left. For the three-tick timer these are the first two
    // ticks, and the timer fires on the third.
    for (int i = 1; i < test.ticksOfWork; ++i) {
      tick(window);
      EXPECT_TRUE(window.isTicking()) << "after tick " << i;
    }
    tick(window);
    EXPECT_FALSE(window.isTicking());
  }
}

TEST_F(WindowTest, APostFromAnotherThreadStartsThePausedTicksOnTheInterfaceThread)
{
  TestWindow window;
  createShown(window);
  tick(window);
  ASSERT_FALSE(window.isTicking());
  bool ran = false;
  // The worker only posts and is then joined; the posted call itself runs later, in a tick on this
  // thread.
  std::thread([&] { static_cast<Pane&>(window).post([&] { ran = true; }); }).join();
  // The worker may not touch the application's timers; the start waits for the loop.
  EXPECT_FALSE(window.isTicking());
  m_application->post([this] { m_application->quitNow(); });
  // run handles the queued work, which includes the deferred start, until the posted quitNow ends
  // it.
  m_application->run();
  EXPECT_TRUE(window.isTicking());
  tick(window);
  // The resumed tick runs the posted call and, with nothing else left, pauses again.
  EXPECT_TRUE(ran);
  EXPECT_FALSE(window.isTicking());
}

TEST_F(WindowTest, WindowOperationsOfThePaneReachTheWindow)
{
  TestWindow window;
  createShown(window);
  Pane& pane = window;
  pane.setStandardCursor(Facet::eCursorHand);
  EXPECT_EQ(headless(window).cursor(), Facet::eCursorHand);
  pane.setPointerPosition({300, 200});
  ASSERT_EQ(headless(window).warps().size(), 1u);
  EXPECT_EQ(headless(window).warps()[0], (Facet::Point{300, 200}));
  EXPECT_EQ(pane.paneToScreen({5, 6}), window.clientPointToScreen({5, 6}));
  // The headless window is not at the screen origin, so mapping through it changes the point.
  EXPECT_NE(pane.paneToScreen({5, 6}), (Facet::Point{5, 6}));
  EXPECT_EQ(pane.getWindow(), &window);
  EXPECT_EQ(pane.getClipboardText(), "");
  pane.setClipboardText("Grüße – 1.8.7");
  EXPECT_EQ(pane.getClipboardText(), "Grüße – 1.8.7");
  Facet::TextClipBoardFormat text;
  // The text is also on the system clipboard, read back here through a text format.
  ASSERT_TRUE(Facet::getClipboard(text));
  EXPECT_EQ(text.text(), "Grüße – 1.8.7");
}

TEST_F(WindowTest, ThePanesFileDialogBelongsToItsWindowAndCallsBackOnlyWithAChoice)
{
  TestWindow window;
  createShown(window);
  std::vector<Facet::DETAIL::tFileDialogQuery> queries;
  bool choose = true;
  Facet::DETAIL::HeadlessPlatform::current()->headlessFileDialogs().setHandler(
      [&](const Facet::DETAIL::tFileDialogQuery& query, Facet::DETAIL::tFileDialogAnswer& answer) {
        queries.push_back(query);
        answer.path = "/home/user/firmware.log";
        // The return value decides whether the dialog counts as chosen; the answer's path is set
        // either way.
        return choose;
      });
  std::vector<std::string> chosen;
  Pane& pane = window;
  // Mode, title and initial path reach the platform query as given, with this window's native
  // handle as owner.
  pane.showFileDialog(1, "Save the log", "/home/user/old.log",
                      [&](const std::string& path) { chosen.push_back(path); });
  choose = false;
  pane.showFileDialog(2, "Pick a folder", "/home/user/", [&](const std::string& path) { chosen.push_back(path); });

  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(queries[0].mode, 1);
  EXPECT_EQ(queries[0].title, "Save the log");
  EXPECT_EQ(queries[0].initialPath, "/home/user/old.log");
  EXPECT_EQ(queries[0].ownerHandle, window.nativeHandle());
  EXPECT_EQ(queries[1].mode, 2);
  // The second dialog was cancelled, so only the first callback ran, with the handler's path.
  EXPECT_EQ(chosen, std::vector<std::string>{"/home/user/firmware.log"});
}

TEST_F(WindowTest, ReleasingTheFocusHandsItToTheWindowButLosingItDoesNotTakeItBack)
{
  TestWindow window;
  createShown(window);
  window.sendEvent(E::WindowUnfocused, nullptr, nullptr);
  EXPECT_FALSE(window.hasWindowFocus());
  Pane& pane = window;
  pane.releaseFocus();
  // Only the pane's own release asks for focus; the earlier loss alone did not bring it back.
  EXPECT_TRUE(window.hasWindowFocus());
}

TEST(WindowingPaneTest, WithoutAWindowTheWindowOperationsDoNothing)
{
  WindowingPane pane;
  pane.setCursor(Facet::eCursorHand);
  pane.setPointerPosition({1, 2});
  pane.releaseFocus();
  bool called = false;
  pane.showFileDialog(0, "Open", "", [&](const std::string&) { called = true; });
  EXPECT_FALSE(called);
  // With no window, pane points pass to screen coordinates unchanged.
  EXPECT_EQ(pane.paneToScreen({3, 4}), (Facet::Point{3, 4}));
  EXPECT_EQ(pane.getWindow(), nullptr);
}

// Takes drags that carry an object of its type and keeps what the drop brings, all read through
// the widget's delegate.
class ObjectDropHandler : public IDropHandler {
public:
  bool acceptsDrag(void* dragData) override
  {
    auto* record = static_cast<Facet::tDragRecord*>(dragData);
    // The point is stored before the type check, so it is kept even for a refused drag.
    localPoint = {record->x, record->y};
    if (!Widget::dragDropDelegate().hasInternalObject(*record->data, "kelo.test.widget"))
      return false;
    // The effect set here is what the drop source gets back as the chosen action.
    record->effect = Facet::DragEffect::Move;
    return true;
  }
  void drop(void* dragData) override
  {
    auto* record = static_cast<Facet::tDragRecord*>(dragData);
    // Reads the object into dropped, using the same type key the drag was started with.
    Widget::dragDropDelegate().getInternalObject(*record->data, "kelo.test.widget", dropped);
  }
  void dragLeft() override {}

  Facet::Point localPoint;
  Facet::tInternalDragObject dropped;
};

TEST_F(WindowTest, AWidgetReadsADragStartedThroughTheDelegateOnDrop)
{
  TestWindow window;
  setPatches(window);
  auto handler = std::make_shared<ObjectDropHandler>();
  m_child->addDropHandler(handler);
  Facet::WindowCreationParameters p = parameters(60, 40);
  p.options |= Facet::WindowCreationParameters::eAcceptFiles;
  ASSERT_TRUE(window.createStandalone(p));
  window.setVisible(true);
  // A tick runs the update that lays out the patches before any drag arrives.
  tick(window);
  // The user drops the drag on the child, at (12, 8) in the window.
  Facet::DETAIL::HeadlessPlatform::current()->setDragHandler(
      [&](std::shared_ptr<const Facet::DETAIL::DirectDataObject> data, uint32_t allowed, bool&) {
        Facet::DirectDragData drag(std::move(data));
        // Drag over, then drop, both at window point (12, 8); the drop's result becomes the drag's
        // result.
        headless(window).injectDragOver(drag, 12, 8, 0, allowed);
        return headless(window).injectDrop(drag, 12, 8, 0, allowed);
      });

  static const int object = 5;
  // The drag runs to its end inside this call, through the handler above, so its result is already
  // the effect the drop chose.
  EXPECT_EQ(Widget::dragDropDelegate().startInternalDrag("kelo.test.widget", {&object, sizeof object},
                                                         Facet::DragEffect::Move | Facet::DragEffect::Copy, nullptr,
                                                         {}),
            Facet::DragEffect::Move);
  // Clears the handler so that later drags in the process do not reach this window.
  Facet::DETAIL::HeadlessPlatform::current()->setDragHandler({});
  // Window point (12, 8) minus the child's origin (10, 5) gives (2, 3).
  EXPECT_EQ(handler->localPoint, (Facet::Point{2, 3}));
  // The drop hands back the drag's own pointer and length, not a copy.
  EXPECT_EQ(handler->dropped.pointer, &object);
  EXPECT_EQ(handler->dropped.length, sizeof object);
}

} // namespace
} // namespace Kelo::Trellis
