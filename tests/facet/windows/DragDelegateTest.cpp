// The application's drag-and-drop delegate without a display: drags it starts are carried by the
// headless platform's drag handler onto a window of this program created with the drop option,
// where the window reads them back through the same delegate; and the delegate that does
// nothing.
#include "WindowTestSupport.h"

#include "facet/clipboard/DirectDataObject.h"
#include "facet/clipboard/TextClipBoardFormat.h"
#include "facet/dragdrop/DragData.h"
#include "facet/dragdrop/DragRecord.h"
#include "facet/dragdrop/DragTypeRegistry.h"
#include "facet/dragdrop/NOPDragDropDelegate.h"
#include "facet/dragdrop/WindowingDragDropDelegate.h"

#include <functional>

using namespace Kelo::Facet;
using namespace WindowTests;

namespace {

namespace E = EventType;

// Only the address and size of this object travel with an internal drag; its value is never read
// back.
struct tPayload {
  int value = 0;
};

// What the target window read from the drop.
struct tRead {
  // Each flag holds what the matching delegate getter returned on the drop. The other fields hold
  // what that getter wrote.
  bool text = false, files = false, object = false;
  std::string textValue;
  std::vector<std::string> paths;
  tInternalDragObject internal;
};

class DragDelegateTest : public WindowTest {
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    // The target is created with eAcceptFiles; without it the headless window delivers no drag
    // events (see DragDropTest).
    WindowCreationParameters parameters = updaterParameters("Target");
    parameters.options |= WindowCreationParameters::eAcceptFiles;
    ASSERT_TRUE(m_target.createStandalone(parameters));
    // The user: the drag goes over the target and is dropped there.
    DETAIL::HeadlessPlatform::current()->setDragHandler(
        [this](std::shared_ptr<const DETAIL::DirectDataObject> data, uint32_t allowed, bool&) {
          DirectDragData drag(std::move(data));
          headless(m_target)->injectDragOver(drag, 10, 10, 0, allowed);
          return headless(m_target)->injectDrop(drag, 11, 11, 0, allowed);
        });
  }
  void TearDown() override
  {
    // The platform may already be gone here, so it is checked for null before the handler is
    // cleared.
    if (auto* platform = DETAIL::HeadlessPlatform::current())
      platform->setDragHandler({});
    WindowTest::TearDown();
  }
  IDragDropDelegate& delegate() { return application().dragDropDelegate(); }
  // The target takes every drag with a copy and reads the drop as the named internal type.
  void readDropsAs(const std::string& typeName)
  {
    // DragOver is always accepted with Copy. On Drop, all three getters are tried on the same
    // data, so each case shows which of them find the dragged kind. Any other event is refused.
    m_target.handler = [this, typeName](uint32_t type, void* data) {
      auto* record = static_cast<tDragRecord*>(data);
      if (type == E::DragOver) {
        record->effect = DragEffect::Copy;
        return true;
      }
      if (type != E::Drop)
        return false;
      m_read.text = delegate().getText(*record->data, m_read.textValue);
      m_read.files = delegate().getFiles(*record->data, m_read.paths);
      m_read.object = delegate().getInternalObject(*record->data, typeName, m_read.internal);
      return true;
    };
  }

  RecordingWindow m_target;
  tRead m_read;
};

TEST_F(DragDelegateTest, DragsStartedByTheDelegateAreReadBackOnDrop)
{
  // Static, so the address compared after the drop is fixed and outlives every lambda that refers
  // to it.
  static tPayload payload{42};
  struct tCase {
    const char* name;
    // start wraps each start call, whose arguments differ, so all three kinds can sit in one
    // table.
    std::function<uint32_t(IDragDropDelegate&, const IDragDropDelegate::Completion&)> start;
    bool text, files, object;
  };
  const tCase cases[] = {
      {"text",
       [](IDragDropDelegate& d, const auto& done) {
         // The non-ASCII text checks that the characters survive the round trip through the data
         // object unchanged.
         return d.startTextDrag("Größe 1.8.7", DragEffect::Copy, nullptr, done);
       },
       true, false, false},
      {"files",
       [](IDragDropDelegate& d, const auto& done) {
         // The paths include a space and a non-ASCII character, which must come back exactly as
         // given.
         return d.startFileDrag({"/tmp/a b.bin", "/tmp/ü.txt"}, DragEffect::Copy, nullptr, done);
       },
       false, true, false},
      {"internal object",
       [](IDragDropDelegate& d, const auto& done) {
         // Copy and Move are allowed, but the target answers Copy. Copy is therefore both the
         // returned effect and the completion's result.
         return d.startInternalDrag("kelo.test.payload", {&payload, sizeof payload},
                                    DragEffect::Copy | DragEffect::Move, nullptr, done);
       },
       false, false, true},
  };
  readDropsAs("kelo.test.payload");
  for (const tCase& c : cases) {
    // m_read is reset so flags from the previous case cannot make this one pass.
    m_read = {};
    uint32_t completed = 0;
    // The completion has already run with the same effect by the time the start call returns.
    EXPECT_EQ(c.start(delegate(), [&](uint32_t result) { completed = result; }), DragEffect::Copy) << c.name;
    EXPECT_EQ(completed, DragEffect::Copy) << c.name;
    // Because the handler completes the drop inside the start call, no drag is still going on
    // afterwards.
    EXPECT_FALSE(delegate().isDragging()) << c.name;
    EXPECT_EQ(m_read.text, c.text) << c.name;
    EXPECT_EQ(m_read.files, c.files) << c.name;
    EXPECT_EQ(m_read.object, c.object) << c.name;
    if (c.text) {
      EXPECT_EQ(m_read.textValue, "Größe 1.8.7");
    }
    if (c.files) {
      EXPECT_EQ(m_read.paths, (std::vector<std::string>{"/tmp/a b.bin", "/tmp/ü.txt"}));
    }
    if (c.object) {
      EXPECT_EQ(m_read.internal.pointer, &payload);
      EXPECT_EQ(m_read.internal.length, sizeof payload);
    }
  }
}

TEST_F(DragDelegateTest, InternalObjectIsFoundOnlyUnderItsOwnType)
{
  static tPayload payload;
  // The object is dragged as "mine" but read as "other", so getInternalObject must not find it
  // under the other name.
  readDropsAs("kelo.test.other");
  EXPECT_EQ(delegate().startInternalDrag("kelo.test.mine", {&payload, 4}, DragEffect::Copy, nullptr, {}),
            DragEffect::Copy);
  EXPECT_FALSE(m_read.object);

  // Asking for a type no drag ever used does not number it.
  readDropsAs("kelo.test.never.dragged");
  // The drag is still accepted with Copy; only the lookup under the unused name fails.
  EXPECT_EQ(delegate().startInternalDrag("kelo.test.mine", {&payload, 4}, DragEffect::Copy, nullptr, {}),
            DragEffect::Copy);
  EXPECT_FALSE(m_read.object);
  // Looking up a name that was only read, never dragged, leaves it unregistered: lookup answers 0.
  // A dragged name gets a number above kBase, and internalDragType reports that same number.
  EXPECT_EQ(DragTypeRegistry::lookup("kelo.test.never.dragged"), 0u);
  EXPECT_EQ(delegate().internalDragType("kelo.test.mine"), DragTypeRegistry::lookup("kelo.test.mine"));
  EXPECT_GT(DragTypeRegistry::lookup("kelo.test.mine"), DragTypeRegistry::kBase);
}

TEST_F(DragDelegateTest, NothingToDragStartsNoDrag)
{
  int dropped = 0;
  // The handler counts drops and would accept any drag-over, so a zero count means no drag reached
  // the window.
  m_target.handler = [&](uint32_t type, void*) {
    dropped += type == E::Drop;
    return type == E::DragOver;
  };
  // An empty file list, a null zero-length object and an empty type name are each refused with
  // NotAccepted before any drag starts.
  EXPECT_EQ(delegate().startFileDrag({}, DragEffect::Copy, nullptr, {}), DragEffect::NotAccepted);
  EXPECT_EQ(delegate().startInternalDrag("kelo.test.mine", {nullptr, 0}, DragEffect::Copy, nullptr, {}),
            DragEffect::NotAccepted);
  EXPECT_EQ(delegate().startInternalDrag("", {&dropped, 4}, DragEffect::Copy, nullptr, {}), DragEffect::NotAccepted);
  EXPECT_EQ(dropped, 0);
}

TEST_F(DragDelegateTest, DelegateThatDoesNothingStartsNothingAndFindsNothing)
{
  // Every start call of this delegate answers NotAccepted. None of them calls the completion or
  // reaches the target window.
  NOPDragDropDelegate nothing;
  int completions = 0;
  const auto done = [&](uint32_t) { ++completions; };
  int dropped = 0;
  m_target.handler = [&](uint32_t type, void*) {
    dropped += type == E::Drop;
    return false;
  };
  EXPECT_EQ(nothing.startTextDrag("x", DragEffect::Copy, nullptr, done), DragEffect::NotAccepted);
  EXPECT_EQ(nothing.startFileDrag({"/tmp/x"}, DragEffect::Copy, nullptr, done), DragEffect::NotAccepted);
  EXPECT_EQ(nothing.startInternalDrag("t", {&dropped, 4}, DragEffect::Copy, nullptr, done), DragEffect::NotAccepted);
  EXPECT_EQ(nothing.startDataDrag(std::make_shared<DETAIL::DirectDataObject>(), DragEffect::Copy, nullptr, done),
            DragEffect::NotAccepted);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(dropped, 0);

  // A drag that does carry text and an internal object: the delegate finds neither.
  auto data = std::make_shared<DETAIL::DirectDataObject>();
  TextClipBoardFormat text;
  text.setText("x");
  ASSERT_TRUE(data->setData(text));
  DirectDragData drag(data);
  std::string read;
  tInternalDragObject object;
  EXPECT_FALSE(nothing.hasText(drag));
  EXPECT_FALSE(nothing.getText(drag, read));
  EXPECT_TRUE(nothing.formatsOf(drag).empty());
  EXPECT_FALSE(nothing.getInternalObject(drag, "t", object));
  EXPECT_EQ(nothing.internalDragType("t"), 0u);
  // The application's own delegate does find that text. The failures above therefore come from the
  // delegate that does nothing, not from the data.
  EXPECT_TRUE(delegate().hasText(drag));
}

} // namespace
