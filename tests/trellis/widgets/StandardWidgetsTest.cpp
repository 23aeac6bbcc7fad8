// Buttons' signals, auto-repeat and Enter; multi-line text stripping, wrapping, auto-height and
// line placement.
#include "tests/trellis/WidgetTestSupport.h"
#include "tests/trellis/paint/PaintTestSupport.h"

#include "facet/text/Font.h"
#include "trellis/widgets/Bar.h"
#include "trellis/widgets/Button.h"
#include "trellis/widgets/Label.h"
#include "trellis/widgets/MultilineLabel.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Kelo::Trellis {
namespace {

using Facet::Rect;
using namespace Kelo::Trellis::Test;

// At 17 pixels every glyph of the monospaced face advances 10 pixels.
constexpr const char* kMonoSheet = "Bar { background-color: no; }"
                                   "* { font-resid: 2; font-size: 17; foreground-color: rgb(0, 0, 0); }";

class StandardWidgetsTest : public ::testing::Test {
protected:
  // Sets up the fixture with the given style sheet and pane size, and makes a top-to-bottom Bar
  // the pane's root, so each test starts from a fresh tree that the other helpers add children to.
  std::shared_ptr<Bar> root(const std::string& sheet, int32_t width = 300, int32_t height = 200)
  {
    m_fixture.setUp(sheet.c_str(), width, height);
    auto bar = std::make_shared<Bar>();
    bar->init(Bar::kTopToBottom, "");
    m_fixture.pane.setRootWidget(bar, InternedName("root"));
    return bar;
  }
  // The button sits at 10,10 and is 60×20, so the point 20,15 used by the mouse tests lies inside
  // it and 200,150 lies outside; the update lays it out before any event arrives.
  std::shared_ptr<Button> button(Widget& parent)
  {
    auto widget = std::make_shared<Button>();
    parent.addChild(widget, "button");
    widget->init("Press", "");
    widget->setExplicitPosition(true);
    widget->setPosition(10, 10);
    widget->setSize(60, 20);
    m_fixture.pane.update();
    return widget;
  }
  // Every signal of the button as one word in the log, with the record where there is one.
  void record(Button& b)
  {
    // Formats a record as name(modifiers,firstPress,doubleClick), so "clicked(0,1,0)" reads as no
    // modifiers, a first press and no double click.
    const auto data = [](const char* name, const ButtonImpl::tSignalData* d) {
      return std::string(name) + "(" + std::to_string(d->modifiers) + "," + std::to_string(d->firstPress) + "," +
             std::to_string(d->doubleClick) + ")";
    };
    b.pressed.connect(
        [this, data](const ButtonImpl::tSignalData* d, const tWidgetMouseData*) { m_log.add(data("pressed", d)); });
    b.clicked.connect([this, data](const ButtonImpl::tSignalData* d) { m_log.add(data("clicked", d)); });
    b.doubleClicked.connect([this, data](const ButtonImpl::tSignalData* d) { m_log.add(data("doubleClicked", d)); });
    b.rightClicked.connect([this, data](const ButtonImpl::tSignalData* d) { m_log.add(data("rightClicked", d)); });
    b.entered.connect([this] { m_log.add("entered"); });
    b.exited.connect([this] { m_log.add("exited"); });
    b.released.connect([this] { m_log.add("released"); });
    b.repeated.connect([this] { m_log.add("repeated"); });
    b.hoverElapsed.connect([this] { m_log.add("hoverElapsed"); });
  }
  // Uses explicit positioning, so the given width alone decides where text wraps; the update
  // applies the style sheet before a test reads lines or fonts.
  std::shared_ptr<MultilineLabel> multiline(Widget& parent, int32_t width, int32_t height)
  {
    auto widget = std::make_shared<MultilineLabel>();
    parent.addChild(widget, "text");
    widget->setStyleClass("");
    widget->setExplicitPosition(true);
    widget->setSize(width, height);
    m_fixture.pane.update();
    return widget;
  }
  // Copies each line the label split its text into, with any trailing line feed kept as the label
  // stores it.
  std::vector<std::string> lines(const MultilineLabel& label)
  {
    std::vector<std::string> result;
    for (size_t i = 0; i < label.lineCount(); ++i)
      result.emplace_back(label.line(i));
    return result;
  }

  PaintFixture m_fixture;
  EventLog m_log;
};

TEST_F(StandardWidgetsTest, PressAndReleaseWithoutMovingClicksOnce)
{
  auto bar = root(kMonoSheet);
  auto b = button(*bar);
  record(*b);
  // The move makes the pointer enter first, so "entered" leads the log; the modifier given with
  // both press and release reaches pressed and clicked as the same first number.
  Inject::move(m_fixture.pane, 20, 15);
  Inject::button(m_fixture.pane, 20, 15, 1, 1, Facet::Modifier::Shift);
  Inject::button(m_fixture.pane, 20, 15, 2, 1, Facet::Modifier::Shift);
  EXPECT_EQ(m_log.text(), "entered pressed(268435456,1,0) released clicked(268435456,1,0)");
}

TEST_F(StandardWidgetsTest, ADoubleClickPressesTwiceAndClicksOnce)
{
  auto bar = root(kMonoSheet);
  auto b = button(*bar);
  Inject::move(m_fixture.pane, 20, 15);
  Inject::button(m_fixture.pane, 20, 15, 1);
  Inject::button(m_fixture.pane, 20, 15, 2);
  // Recording starts after the first press and release, so only the second pair is logged: both
  // presses, the second with its double-click flag set, then clicked with that flag, then
  // released.
  record(*b);
  Inject::button(m_fixture.pane, 20, 15, 3);
  Inject::button(m_fixture.pane, 20, 15, 2);
  EXPECT_EQ(m_log.text(), "pressed(0,1,0) pressed(0,1,1) clicked(0,1,1) released");

  m_log.clear();
  // With the double-click signal on, doubleClicked takes the place of clicked and is sent on the
  // press itself, with no release injected.
  b->setDoubleClickSignalEnabled(true);
  Inject::button(m_fixture.pane, 20, 15, 3);
  EXPECT_EQ(m_log.text(), "pressed(0,1,0) pressed(0,1,1) doubleClicked(0,1,1)");
}

TEST_F(StandardWidgetsTest, HoldingRepeatsAfterFiveTicksThenEveryTickUntilTheButtonIsLeft)
{
  auto bar = root(kMonoSheet);
  auto b = button(*bar);
  Inject::move(m_fixture.pane, 20, 15);
  Inject::button(m_fixture.pane, 20, 15, 1);
  record(*b);
  // A marker after each tick shows when repeating starts: nothing for four ticks, then one repeat
  // on the fifth tick and one on every tick after it.
  for (int tick = 1; tick <= 7; ++tick) {
    m_fixture.pane.timerTick();
    m_log.add("t" + std::to_string(tick));
  }
  EXPECT_EQ(m_log.text(), "t1 t2 t3 t4 repeated t5 repeated t6 repeated t7");

  m_log.clear();
  // Leaving the held button emits exited at once and stops the repeats, so the two ticks after it
  // add nothing.
  Inject::move(m_fixture.pane, 200, 150); // off the button, still held
  m_fixture.pane.timerTick();
  m_fixture.pane.timerTick();
  EXPECT_EQ(m_log.text(), "exited");
}

TEST_F(StandardWidgetsTest, EnterIsConsumedAndClicksOnlyWhenAskedTo)
{
  auto bar = root(kMonoSheet);
  auto b = button(*bar);
  record(*b);
  // Ctrl+Enter is consumed even before an Enter action is set, but no signal fires until
  // setEnterKeyAction chooses one.
  Facet::tKeyDownData enter{static_cast<uint32_t>(Facet::Key::Enter) | Facet::Modifier::Ctrl, 36, true};
  EXPECT_TRUE(b->onKey(Facet::EventType::KeyDown, &enter));
  EXPECT_EQ(m_log.text(), "");
  b->setEnterKeyAction(Button::eEnterClicks);
  // The keypad bit does not stop Enter from clicking; clearing firstPress makes the doubleClicked
  // record carry 0 in its second field.
  enter.keyCode |= Facet::Key::Keypad;
  EXPECT_TRUE(b->onKey(Facet::EventType::KeyDown, &enter));
  b->setEnterKeyAction(Button::eEnterDoubleClicks);
  enter.firstPress = false;
  EXPECT_TRUE(b->onKey(Facet::EventType::KeyDown, &enter));
  EXPECT_EQ(m_log.text(), "clicked(536870912,1,0) doubleClicked(536870912,0,0)");

  // Releasing Enter is not consumed, whatever action is set.
  Facet::tKeyUpData up{static_cast<uint32_t>(Facet::Key::Enter), 36};
  EXPECT_FALSE(b->onKey(Facet::EventType::KeyUp, &up));
}

TEST_F(StandardWidgetsTest, SpacePressesAButtonThatTakesKeysAndNoOther)
{
  auto bar = root(kMonoSheet);
  auto b = button(*bar);
  record(*b);
  Facet::tKeyDownData space{' ', 65, true};
  // Space is passed on until an Enter action is set; after that it clicks like Enter, but with
  // Ctrl held it is passed on again.
  EXPECT_FALSE(b->onKey(Facet::EventType::KeyDown, &space));
  b->setEnterKeyAction(Button::eEnterClicks);
  EXPECT_TRUE(b->onKey(Facet::EventType::KeyDown, &space));
  Facet::tKeyDownData ctrlSpace{' ' | Facet::Modifier::Ctrl, 65, true};
  EXPECT_FALSE(b->onKey(Facet::EventType::KeyDown, &ctrlSpace));
  EXPECT_EQ(m_log.text(), "clicked(0,1,0)");
}

TEST_F(StandardWidgetsTest, HoverElapsesAfterTheDelayUnlessPressedFirst)
{
  auto bar = root(kMonoSheet);
  auto b = button(*bar);
  // With a delay of two ticks, three ticks over the button give a single hoverElapsed, not one for
  // each tick past the delay.
  b->setHoverDelay(2);
  record(*b);
  Inject::move(m_fixture.pane, 20, 15);
  m_fixture.pane.timerTick();
  m_fixture.pane.timerTick();
  m_fixture.pane.timerTick();
  EXPECT_EQ(m_log.text(), "entered hoverElapsed");
}

TEST_F(StandardWidgetsTest, SetTextDropsControlCharactersButLineFeeds)
{
  auto bar = root(kMonoSheet);
  auto label = multiline(*bar, 200, 100);
  // The tab and the carriage return are dropped and the line feed is kept; the first line keeps
  // that line feed at its end.
  label->setText("a\tb\r\nc");
  EXPECT_EQ(label->getText(), "ab\nc");
  EXPECT_EQ(lines(*label), (std::vector<std::string>{"ab\n", "c"}));
}

// One wrap expectation: the text, the label width in pixels, and the lines the text must split
// into.
struct tWrapCase {
  const char* text;
  int32_t width;
  std::vector<std::string> lines;
};

class WrapTest : public StandardWidgetsTest, public ::testing::WithParamInterface<tWrapCase> {};

TEST_P(WrapTest, BreaksAtTheLastOpportunityThatFits)
{
  auto bar = root(kMonoSheet);
  // A height of 200 leaves room for every line, so only the width decides the breaks.
  auto label = multiline(*bar, GetParam().width, 200);
  label->setText(GetParam().text);
  EXPECT_EQ(lines(*label), GetParam().lines);
}

// Further traces: "ab-cd ef" is 50 wide at a width of 45, so it breaks after the hyphen at 30; "cd
// ef" is 50 again and breaks after the blank; in "x/y/zzzzz" at 55, "x/y/zz" would be 60, so it
// breaks after the last slash.
INSTANTIATE_TEST_SUITE_P(Cases, WrapTest,
                         ::testing::Values(
                             // 10 pixels a glyph: "aaa b" is 50, "aaa bb" 60.
                             tWrapCase{"aaa bbb", 55, {"aaa ", "bbb"}},
                             tWrapCase{"abcdefgh", 35, {"abc", "def", "gh"}},      // a word longer than the width
                             tWrapCase{"ab-cd ef", 45, {"ab-", "cd ", "ef"}},      // after the hyphen, then the blank
                             tWrapCase{"ab  cd", 45, {"ab  ", "cd"}},              // not inside a run of blanks
                             tWrapCase{"one\n\ntwo", 200, {"one\n", "\n", "two"}}, // empty lines stay
                             tWrapCase{"x/y/zzzzz", 55, {"x/y/", "zzzzz"}}));

TEST_F(StandardWidgetsTest, InvalidUtf8RaisesAndKeepsTheLinesFoundBefore)
{
  auto bar = root(kMonoSheet);
  auto label = multiline(*bar, 200, 100);
  // Each string has a valid first line followed by a malformed byte sequence, and setText must
  // throw with this exact message for each of them.
  for (const char* bad : {"ok\nbad \xC0\xAF", "ok\nbad \xED\xA0\x80", "ok\nbad \xF4\x90\x80\x80", "ok\nbad \xE2\x82"}) {
    try {
      label->setText(bad);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Invalid UTF-8 sequence encountered while trying to encode UTF-32 character");
    }
    // Line starts 0 and 3, those of "ok\n" and of the line after it, are kept from before the
    // error, whichever sequence failed.
    EXPECT_EQ(label->getLineStarts(), (std::vector<size_t>{0, 3}));
  }
  label->setText("caf\xC3\xA9 \xEF\xBF\xBD \xF0\x9F\x98\x80"); // a spelled-out U+FFFD is text
  EXPECT_EQ(label->lineCount(), 1u);
}

TEST_F(StandardWidgetsTest, AutoHeightFollowsTheLineCountWithoutMargins)
{
  auto bar = root(std::string(kMonoSheet) + "MultilineLabel { margin: 5; }");
  auto label = multiline(*bar, 200, 30);
  // The font is read from the label and set to scale 1, so lineHeight gives the value the spacing
  // is worked out from.
  const auto font = WidgetPainter::fontOf(*label);
  ASSERT_TRUE(font);
  font->setScale(1.0f);
  // Line spacing makes the step 18 whatever the face's line height.
  const int32_t spacing = 18 - font->lineHeight();
  m_fixture.sheet->loadString(
      (std::string(kMonoSheet) + "MultilineLabel { margin: 5; line-spacing: " + std::to_string(spacing) + "; }")
          .c_str());
  // Reloading the sheet does not restyle the label by itself; markStyleStale makes it take the new
  // line spacing before auto-height measures.
  label->markStyleStale();
  label->setAutoHeight(true);
  label->setText("1\n2\n3\n4");
  m_fixture.pane.update();
  // Four lines at a step of 18 give 72, and the 5-pixel margins are not added.
  EXPECT_EQ(label->getHeight(), 72);
}

// Records where text lands.
class TextRecordingCanvas : public RecordingCanvas {
public:
  // Stores the text, the target rectangle and the alignment flags of each call; the font and the
  // other arguments are ignored.
  void drawText(std::string_view text, const Rect& rect, Facet::Font&, uint32_t, uint32_t flags, bool) override
  {
    texts.emplace_back(text);
    rects.push_back(rect);
    alignments.push_back(flags);
  }
  std::vector<std::string> texts;
  std::vector<Rect> rects;
  std::vector<uint32_t> alignments;
};

TEST_F(StandardWidgetsTest, CentredLinesStartHalfTheFreeHeightBelowTheTopMargin)
{
  auto bar = root(kMonoSheet);
  auto probe = multiline(*bar, 200, 30);
  const auto font = WidgetPainter::fontOf(*probe);
  ASSERT_TRUE(font);
  font->setScale(1.0f);
  // The line spacing from the reloaded sheet makes each line step 20 pixels.
  const int32_t spacing = 20 - font->lineHeight();
  // The probe was only needed to read the font; removing it leaves the label's three lines as the
  // only text painted.
  bar->removeChild(probe.get());
  m_fixture.sheet->loadString((std::string(kMonoSheet) +
                               "MultilineLabel { margin-top: 7; margin-bottom: 3;"
                               " vertical-alignment: center; horizontal-alignment: right;"
                               " line-spacing: " +
                               std::to_string(spacing) + "; }")
                                  .c_str());
  auto label = multiline(*bar, 200, 110); // content height 100
  label->setText("one\ntwo\nthree");
  m_fixture.pane.update();
  TextRecordingCanvas canvas;
  m_fixture.pane.paint(canvas, {});
  ASSERT_EQ(canvas.rects.size(), 3u);
  EXPECT_EQ(canvas.rects[0], (Rect{0, 27, 200, 47})); // 7 + (100 − 3 × 20) ÷ 2
  // Two steps of 20 below the first line: from 27 + 40 = 67 down to 87.
  EXPECT_EQ(canvas.rects[2], (Rect{0, 67, 200, 87}));
  EXPECT_EQ(canvas.alignments[0], 0x1u | 0x100u);
}

TEST_F(StandardWidgetsTest, TheLastLineThatFitsEndsWithTwoDots)
{
  auto bar = root(kMonoSheet);
  auto probe = multiline(*bar, 200, 30);
  const auto font = WidgetPainter::fontOf(*probe);
  ASSERT_TRUE(font);
  font->setScale(1.0f);
  // No line spacing is set in this sheet, so one step is the bare line height.
  const int32_t step = font->lineHeight();
  bar->removeChild(probe.get());
  // Two and a half steps hold two whole lines; "three" does not fit, so the second line is the
  // last one drawn, and the expected texts show its line feed replaced by two dots.
  auto label = multiline(*bar, 200, 2 * step + step / 2);
  label->setText("one\ntwo\nthree\nfour");
  m_fixture.pane.update();
  TextRecordingCanvas canvas;
  m_fixture.pane.paint(canvas, {});
  EXPECT_EQ(canvas.texts, (std::vector<std::string>{"one\n", "two.."}));
}

} // namespace
} // namespace Kelo::Trellis
