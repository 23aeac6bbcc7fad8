// The drop side of windows without a display: what a drag over a window created with the drop
// option sends to the window, the target it chose, and the drag observers.
#include "WindowTestSupport.h"

#include "facet/clipboard/DirectDataObject.h"
#include "facet/clipboard/FileListClipBoardFormat.h"
#include "facet/clipboard/InternalClipBoardFormat.h"
#include "facet/dragdrop/DragData.h"
#include "facet/dragdrop/DragObservers.h"
#include "facet/dragdrop/DragRecord.h"
#include "facet/dragdrop/DropTarget.h"

using namespace Kelo::Facet;
using namespace WindowTests;

namespace {

namespace E = EventType;

// Counts the notifications sent to drag observers. SetUp registers it and TearDown removes it
// before the base teardown.
class Observer : public EventTarget {
public:
  std::vector<uint32_t> seen;
  void onNotify(uint32_t type, void*, void*) override { seen.push_back(type); }
};

// A drop target that accepts every event and records its types. Tests use it as a chosen target or
// as a candidate.
class Target : public EventTarget {
public:
  std::vector<uint32_t> seen;
  bool onEvent(uint32_t type, void*, void*) override
  {
    seen.push_back(type);
    return true;
  }
};

class DragDropTest : public WindowTest {
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    addDragObserver(&m_observer);
  }
  void TearDown() override
  {
    removeDragObserver(&m_observer);
    WindowTest::TearDown();
  }
  // Without dropOption the window lacks eAcceptFiles. clear drops the creation events, so types()
  // afterwards lists only drag events.
  void createDropWindow(RecordingWindow& window, bool dropOption = true)
  {
    WindowCreationParameters parameters = updaterParameters();
    if (dropOption)
      parameters.options |= WindowCreationParameters::eAcceptFiles;
    ASSERT_TRUE(window.createStandalone(parameters));
    window.clear();
  }
  static DirectDragData fileListData(const std::vector<std::string>& paths)
  {
    auto data = std::make_shared<DETAIL::DirectDataObject>();
    FileListClipBoardFormat list;
    list.setPaths(paths);
    // EXPECT is used rather than ASSERT because googletest's ASSERT macros only work in functions
    // returning void.
    EXPECT_TRUE(data->setData(list));
    return DirectDragData(data);
  }

  Observer m_observer;
};

TEST_F(DragDropTest, AcceptedFileListIsDroppedWithOverDropAndLeave)
{
  RecordingWindow window;
  createDropWindow(window);
  std::vector<std::string> dropped;
  // Drag-over is accepted with Copy only when the data holds a file list. Drop reads the paths,
  // and DragLeave is acknowledged.
  window.handler = [&](uint32_t type, void* data) {
    auto* record = static_cast<tDragRecord*>(data);
    if (type == E::DragOver) {
      record->effect =
          record->data->hasFormat(FileListClipBoardFormat::standardHandle().number()) ? DragEffect::Copy : 0;
      return record->effect != 0;
    }
    if (type == E::Drop) {
      FileListClipBoardFormat list;
      EXPECT_TRUE(record->data->getData(list));
      dropped = list.paths();
      return true;
    }
    return type == E::DragLeave;
  };
  DirectDragData data = fileListData({"/tmp/a.bin", "/tmp/ü b.bin"});
  auto* native = headless(window);
  // Each inject call returns the effect reported back to the drag source. The first over carries
  // Shift and allows both Copy and Move.
  EXPECT_EQ(native->injectDragOver(data, 40, 30, Modifier::Shift, DragEffect::Copy | DragEffect::Move), 1u);
  EXPECT_EQ(native->injectDragOver(data, 41, 32, 0, DragEffect::Copy), 1u);
  EXPECT_EQ(native->injectDrop(data, 41, 32, 0, DragEffect::Copy), 1u);

  // A DragLeave follows even a completed drop. The observers receive exactly the same sequence as
  // the window.
  const std::vector<uint32_t> expected{E::DragOver, E::DragOver, E::Drop, E::DragLeave};
  EXPECT_EQ(window.types(), expected);
  EXPECT_EQ(m_observer.seen, expected);
  // Each recorded DragOver keeps the position, modifiers and allowed effects it was sent with.
  // This is checked on the first one.
  const auto overs = window.ofType(E::DragOver);
  EXPECT_EQ(overs[0].drag.x, 40);
  EXPECT_EQ(overs[0].drag.y, 30);
  EXPECT_EQ(overs[0].drag.modifiers, Modifier::Shift);
  EXPECT_EQ(overs[0].drag.allowedEffects, DragEffect::Copy | DragEffect::Move);
  EXPECT_EQ(window.ofType(E::Drop)[0].drag.effect, DragEffect::Copy);
  EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/a.bin", "/tmp/ü b.bin"}));
}

TEST_F(DragDropTest, RefusedOrUnofferedDragsDropNothing)
{
  struct tCase {
    const char* name;
    bool dropOption;
    bool accept;
    std::vector<uint32_t> windowSees;
    std::vector<uint32_t> observersSee;
  };
  // Refused: the handler sets Copy but returns false. The window sees the over, the observers also
  // see a leave, and the drop is not delivered. Without the drop option, neither the window nor
  // the observers see anything.
  const tCase cases[] = {
      {"refused", true, false, {E::DragOver}, {E::DragOver, E::DragLeave}},
      {"no drop option", false, true, {}, {}},
  };
  for (const tCase& c : cases) {
    RecordingWindow window;
    createDropWindow(window, c.dropOption);
    window.handler = [&](uint32_t type, void* data) {
      if (type != E::DragOver)
        return false;
      static_cast<tDragRecord*>(data)->effect = DragEffect::Copy;
      return c.accept;
    };
    m_observer.seen.clear();
    DirectDragData data = fileListData({"/tmp/x"});
    // Both calls answer 0, whether the drag was refused or never offered.
    EXPECT_EQ(headless(window)->injectDragOver(data, 5, 5, 0, DragEffect::Copy), 0u) << c.name;
    EXPECT_EQ(headless(window)->injectDrop(data, 5, 5, 0, DragEffect::Copy), 0u) << c.name;
    EXPECT_EQ(window.types(), c.windowSees) << c.name;
    EXPECT_EQ(m_observer.seen, c.observersSee) << c.name;
  }
}

TEST_F(DragDropTest, ChosenTargetTakesTheDropAndAPreviousOneIsLeft)
{
  RecordingWindow window;
  createDropWindow(window);
  // first and second in turn become the chosen target. candidate is listed but never used, since
  // the answer carries no FirstCandidate bit.
  Target first, second, candidate;
  EventTarget* choose = &first;
  uint32_t answer = DragEffect::Move;
  window.handler = [&](uint32_t type, void* data) {
    if (type != E::DragOver)
      return false;
    auto* record = static_cast<tDragRecord*>(data);
    record->chosenTarget = choose;
    record->candidates = {&candidate};
    record->effect = answer;
    return true;
  };
  DirectDragData data = fileListData({"/tmp/x"});
  auto* native = headless(window);
  EXPECT_EQ(native->injectDragOver(data, 1, 1, 0, DragEffect::Move), DragEffect::Move);
  // Changing the chosen target on the next over sends DragLeave to the one chosen before.
  choose = &second;
  EXPECT_EQ(native->injectDragOver(data, 2, 2, 0, DragEffect::Move), DragEffect::Move);
  EXPECT_EQ(first.seen, (std::vector<uint32_t>{E::DragLeave}));
  // The drop goes to the chosen target, followed by its DragLeave. The window's handler itself
  // takes only the DragOver events.
  EXPECT_EQ(native->injectDrop(data, 2, 2, 0, DragEffect::Move), DragEffect::Move);
  EXPECT_EQ(second.seen, (std::vector<uint32_t>{E::Drop, E::DragLeave}));
}

TEST_F(DragDropTest, TargetDestroyedDuringTheDragIsForgotten)
{
  RecordingWindow window;
  createDropWindow(window);
  // Held in a unique_ptr so it can be destroyed between the over and the drop.
  auto target = std::make_unique<Target>();
  window.handler = [&](uint32_t type, void* data) {
    if (type != E::DragOver)
      return false;
    auto* record = static_cast<tDragRecord*>(data);
    record->chosenTarget = target.get();
    record->effect = DragEffect::Copy;
    return true;
  };
  DirectDragData data = fileListData({"/tmp/x"});
  auto* native = headless(window);
  ASSERT_EQ(native->injectDragOver(data, 1, 1, 0, DragEffect::Copy), DragEffect::Copy);
  // A widget's drag target forgets itself when destroyed; a plain target is forgotten here.
  forgetDropTarget(target.get());
  target.reset();
  EXPECT_EQ(native->injectDrop(data, 1, 1, 0, DragEffect::Copy), 0u) << "no target is left to take the drop";
}

TEST_F(DragDropTest, HighestBitHandsTheDropToTheFirstCandidateWithTheAnsweredEffect)
{
  struct tCase {
    const char* name;
    uint32_t answer;
    bool listCandidates;
    uint32_t effect;                     // answered to the source, over and at the drop
    std::vector<uint32_t> candidateSees; // the first candidate
    std::vector<uint32_t> windowSees;    // drag events other than DragOver
  };
  // FirstCandidate sends the drop to the first listed candidate with the rest of the answer as its
  // effect. With the bit alone the effect is 0, so that candidate sees only DragLeave. With no
  // candidates, or without the bit, the window takes the drop itself.
  const tCase cases[] = {
      {"bit and copy",
       DragEffect::FirstCandidate | DragEffect::Copy,
       true,
       DragEffect::Copy,
       {E::Drop, E::DragLeave},
       {}},
      {"bit alone", DragEffect::FirstCandidate, true, 0, {E::DragLeave}, {}},
      {"bit without candidates",
       DragEffect::FirstCandidate | DragEffect::Move,
       false,
       DragEffect::Move,
       {},
       {E::Drop, E::DragLeave}},
      {"no bit", DragEffect::Copy, true, DragEffect::Copy, {}, {E::Drop, E::DragLeave}},
  };
  for (const tCase& c : cases) {
    RecordingWindow window;
    createDropWindow(window);
    Target candidate, other;
    window.handler = [&](uint32_t type, void* data) {
      if (type != E::DragOver)
        return type == E::Drop || type == E::DragLeave;
      auto* record = static_cast<tDragRecord*>(data);
      if (c.listCandidates)
        record->candidates = {&candidate, &other};
      record->effect = c.answer;
      return true;
    };
    DirectDragData data = fileListData({"/tmp/x"});
    auto* native = headless(window);
    EXPECT_EQ(native->injectDragOver(data, 3, 3, 0, DragEffect::Copy | DragEffect::Move), c.effect) << c.name;
    EXPECT_EQ(native->injectDrop(data, 3, 3, 0, DragEffect::Copy | DragEffect::Move), c.effect) << c.name;
    EXPECT_EQ(candidate.seen, c.candidateSees) << c.name;
    // The second candidate never receives anything, in any case.
    EXPECT_TRUE(other.seen.empty()) << c.name;
    std::vector<uint32_t> windowSees = window.types();
    // Every DragOver record is removed, so only where the drop and the leave went is compared.
    std::erase(windowSees, E::DragOver);
    EXPECT_EQ(windowSees, c.windowSees) << c.name;
  }
}

TEST_F(DragDropTest, InternalObjectStandingForAnotherWindowIsNotOffered)
{
  RecordingWindow window, other;
  createDropWindow(window);
  createDropWindow(other);
  // The window accepts every drag-over with Move, so only the data's content decides whether it is
  // offered the drag.
  window.handler = [](uint32_t type, void* data) {
    if (type == E::DragOver)
      static_cast<tDragRecord*>(data)->effect = DragEffect::Move;
    return type == E::DragOver;
  };
  // The object points first to the other window, then to the window itself. Only the one naming
  // the other window is withheld: the window sees no DragOver, and the answer is 0.
  for (const WindowBase* object : {static_cast<const WindowBase*>(&other), static_cast<const WindowBase*>(&window)}) {
    window.clear();
    auto offer = std::make_shared<DETAIL::DirectDataObject>();
    InternalClipBoardFormat internal;
    // The internal format holds the window's address with the size of WindowBase.
    internal.setObject(object, sizeof(WindowBase));
    ASSERT_TRUE(offer->setData(internal));
    DirectDragData data(offer);
    const bool fromOther = object == &other;
    EXPECT_EQ(headless(window)->injectDragOver(data, 1, 1, 0, DragEffect::Move), fromOther ? 0u : DragEffect::Move);
    EXPECT_EQ(window.ofType(E::DragOver).empty(), fromOther);
    // The leave ends each drag, so the next iteration starts a new one.
    headless(window)->injectDragLeave();
  }
}

} // namespace
