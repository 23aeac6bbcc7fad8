// The clipboard formats' blocks and their sizes, the format numbers, and the clipboard without a
// display.
#include "facet/Init.h"
#include "facet/Platform.h"
#include "facet/clipboard/ClipBoardFormatHandle.h"
#include "facet/clipboard/Clipboard.h"
#include "facet/clipboard/DirectDataObject.h"
#include "facet/clipboard/FileListClipBoardFormat.h"
#include "facet/clipboard/InternalClipBoardFormat.h"
#include "facet/clipboard/RawDataClipBoardFormat.h"
#include "facet/clipboard/TextClipBoardFormat.h"
#include "facet/dragdrop/DragTypeRegistry.h"
#include "facet/headless/HeadlessPlatform.h"
#include "orbis/Utf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace Kelo::Facet;

namespace {

// Each int is cut to its low byte, so one list can mix character literals and byte values.
ClipBoardMedium bytes(std::initializer_list<int> values)
{
  ClipBoardMedium medium;
  for (const int value : values)
    medium.push_back(static_cast<uint8_t>(value));
  return medium;
}

// The text block is UTF-16 code units plus one zero unit, two bytes each; "plain" gives (5 + 1) ·
// 2 = 12 bytes, and the empty text still gives the 2-byte terminator.
TEST(TextClipBoardFormat, BlockHoldsUnitsAndZeroAndReadsBackTheText)
{
  struct tCase {
    const char* text;
    size_t units;
  };
  // Units count UTF-16 code units, not UTF-8 bytes: the mixed-script line is 30 units although its
  // UTF-8 form is longer.
  const tCase cases[] = {
      {"", 0},
      {"plain", 5},
      {"Grüße aus Köln – ελληνικά, 日本語", 30},
      {"a\xF0\x9F\x98\x80z", 4}, // a character above U+FFFF takes two units
  };
  for (const tCase& c : cases) {
    TextClipBoardFormat format;
    format.setText(c.text);
    ClipBoardMedium medium;
    ASSERT_TRUE(format.writeToMedium(medium));
    EXPECT_EQ(medium.size(), (c.units + 1) * 2) << c.text;
    EXPECT_EQ(medium[medium.size() - 2], 0);
    EXPECT_EQ(medium[medium.size() - 1], 0);
    TextClipBoardFormat read;
    ASSERT_TRUE(read.readFromMedium(medium));
    EXPECT_EQ(read.text(), c.text);
  }
}

// Reading stops at the first zero unit. Without one it reads to the block end, and an odd last
// byte is dropped. Units are little-endian, so bytes E9 00 read as U+00E9.
TEST(TextClipBoardFormat, ReadingStopsAtTheFirstZeroUnitOrTheBlockEnd)
{
  struct tCase {
    ClipBoardMedium block;
    const char* text;
  };
  const tCase cases[] = {
      {bytes({'a', 0, 'b', 0, 0, 0, 'c', 0}), "ab"},
      {bytes({'a', 0, 'b', 0}), "ab"}, // no zero unit
      {bytes({'a', 0, 'b'}), "a"},     // a half unit at the end
      {bytes({0, 0, 'a', 0}), ""},
      {bytes({0xE9, 0x00, 0x2C, 0x20}), "\xC3\xA9\xE2\x80\xAC"}, // U+00E9, U+202C
      {bytes({}), ""},
  };
  for (const tCase& c : cases) {
    TextClipBoardFormat format;
    // The old text is set first, so each case shows that reading replaces it, even with an empty
    // block.
    format.setText("old");
    ASSERT_TRUE(format.readFromMedium(c.block));
    EXPECT_EQ(format.text(), c.text);
  }
}

TEST(FileListClipBoardFormat, BlockSizeIsHeaderPlusEachNameWithItsZeroPlusOneZero)
{
  const std::vector<std::vector<std::string>> lists = {
      {},
      {"/tmp/a.bin"},
      {"/home/user/Firmware 1.8.7.bin", "/media/stick/überall.txt"},
  };
  for (const auto& paths : lists) {
    FileListClipBoardFormat format;
    format.setPaths(paths);
    ClipBoardMedium medium;
    ASSERT_TRUE(format.writeToMedium(medium));
    // The 22 bytes are the 20-byte header and the list's final zero unit; each name adds its
    // UTF-16 units and its own zero unit, two bytes each, so "/tmp/a.bin" (10 units) gives 22 + 20
    // + 2 = 44.
    size_t expected = 22;
    for (const std::string& path : paths)
      expected += 2 * Kelo::Orbis::utf8ToUtf16(path).size() + 2;
    EXPECT_EQ(medium.size(), expected);
    // Offset 20, point (0, 0), not in the non-client area, wide names.
    EXPECT_EQ(ClipBoardMedium(medium.begin(), medium.begin() + 20),
              bytes({20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    // The last two bytes are the list's closing zero unit, which follows the last name's own zero
    // unit; an empty list is header plus this unit.
    EXPECT_EQ(medium[medium.size() - 1], 0);
    EXPECT_EQ(medium[medium.size() - 2], 0);
    FileListClipBoardFormat read;
    ASSERT_TRUE(read.readFromMedium(medium));
    EXPECT_EQ(read.paths(), paths);
  }
}

// The helper sets header byte 0 to the offset at which the names begin and byte 16 to choose wide
// (UTF-16) or narrow (UTF-8) names.
TEST(FileListClipBoardFormat, ReadsNarrowListsAndRefusesHeadersOutsideTheBlock)
{
  auto header = [](int offset, int wide) {
    ClipBoardMedium block(20, 0);
    block[0] = static_cast<uint8_t>(offset);
    block[16] = static_cast<uint8_t>(wide);
    return block;
  };
  auto append = [](ClipBoardMedium block, std::initializer_list<int> tail) {
    for (const int value : tail)
      block.push_back(static_cast<uint8_t>(value));
    return block;
  };
  struct tCase {
    ClipBoardMedium block;
    bool read;
    std::vector<std::string> paths;
  };
  // An empty name ends the list, so names after a double zero are ignored, and an unterminated
  // last name is dropped. Offset 24 skips the four x bytes. An offset past the block (200) or
  // inside the 20-byte header (8) is refused, and so is a block shorter than the header.
  const tCase cases[] = {
      {append(header(20, 0), {'/', 'a', 0, '/', 0xC3, 0xBC, 0, 0}), true, {"/a", "/ü"}},
      {append(header(20, 1), {'/', 0, 'a', 0, 0, 0, '/', 0, 'b', 0}), true, {"/a"}}, // last name unterminated
      {append(header(20, 1), {'/', 0, 'a', 0, 0, 0, 0, 0, '/', 0, 'b', 0, 0, 0}), true, {"/a"}},
      {append(header(24, 0), {'x', 'x', 'x', 'x', '/', 'c', 0, 0}), true, {"/c"}},
      {append(header(200, 1), {'/', 0, 0, 0}), false, {}},
      {append(header(8, 1), {'/', 0, 0, 0}), false, {}},
      {bytes({20, 0, 0, 0}), false, {}},
  };
  for (const tCase& c : cases) {
    FileListClipBoardFormat format;
    // A previous list is set so that a successful read is seen to replace it.
    format.setPaths({"/before"});
    EXPECT_EQ(format.readFromMedium(c.block), c.read);
    if (c.read) {
      EXPECT_EQ(format.paths(), c.paths);
    }
  }
}

TEST(FileListClipBoardFormat, NameWithAZeroCannotBeWritten)
{
  FileListClipBoardFormat format;
  // The length constructor keeps the embedded zero, which the block would read as the end of the
  // name, so the whole write is refused.
  format.setPaths({"/a", std::string("/b\0c", 4)});
  ClipBoardMedium medium;
  EXPECT_FALSE(format.writeToMedium(medium));
}

// The standard names have the fixed numbers 13 and 15. Other names get numbers from
// kFirstRegistered up, and the same name always maps to the same number. nameOf maps a number back
// to its name, and a number that was never given out yields an empty name.
TEST(ClipBoardFormatHandle, StandardNamesHaveTheirNumbersAndOthersAreRegisteredOnce)
{
  EXPECT_EQ(ClipBoardFormatHandle("kelomark.unicodetext").number(), 13u);
  EXPECT_EQ(ClipBoardFormatHandle("kelomark.filelist").number(), 15u);
  const ClipBoardFormatHandle first("test.format.one");
  const ClipBoardFormatHandle second("test.format.two");
  EXPECT_GE(first.number(), ClipBoardFormatHandle::kFirstRegistered);
  EXPECT_NE(first.number(), second.number());
  EXPECT_EQ(ClipBoardFormatHandle("test.format.one").number(), first.number());
  EXPECT_EQ(ClipBoardFormatHandle::nameOf(second.number()), "test.format.two");
  EXPECT_EQ(ClipBoardFormatHandle::nameOf(15), "kelomark.filelist");
  EXPECT_EQ(ClipBoardFormatHandle::nameOf(0xBFFF), "");
}

// Reading gives back the same address and length that were set; a 3-byte block does not have the
// block's size and is refused.
TEST(InternalClipBoardFormat, BlockIsPointerAndLength)
{
  const int object = 7;
  InternalClipBoardFormat format;
  format.setObject(&object, 4);
  ClipBoardMedium medium;
  ASSERT_TRUE(format.writeToMedium(medium));
  EXPECT_EQ(medium.size(), 16u);
  InternalClipBoardFormat read;
  ASSERT_TRUE(read.readFromMedium(medium));
  EXPECT_EQ(read.pointer(), &object);
  EXPECT_EQ(read.length(), 4u);
  EXPECT_FALSE(read.readFromMedium(bytes({1, 2, 3})));
}

// The clipboard without a display, through the public calls.
class HeadlessClipboardTest : public testing::Test {
protected:
  // The environment variable is set before Init so that Init picks the headless platform;
  // current() is asked only after Init, and the tests drive that platform's clipboard through
  // board().
  void SetUp() override
  {
    ::setenv("KELO_FACET_PLATFORM", "headless", 1);
    ASSERT_TRUE(Init());
    m_platform = DETAIL::HeadlessPlatform::current();
    ASSERT_NE(m_platform, nullptr);
  }
  // Exit undoes each test's Init.
  void TearDown() override { Exit(); }
  DETAIL::HeadlessClipboard& board() { return m_platform->headlessClipboard(); }

  DETAIL::HeadlessPlatform* m_platform = nullptr;
};

// One setClipboard call offers both formats, and each getClipboard picks out its own; a format
// nobody offered reads as false.
TEST_F(HeadlessClipboardTest, TextAndFileListSetTogetherReadBack)
{
  TextClipBoardFormat text;
  text.setText("Grüße");
  FileListClipBoardFormat list;
  list.setPaths({"/tmp/one two", "/tmp/ü"});
  ASSERT_TRUE(setClipboard({&text, &list}));
  TextClipBoardFormat readText;
  FileListClipBoardFormat readList;
  ASSERT_TRUE(getClipboard(readText));
  ASSERT_TRUE(getClipboard(readList));
  EXPECT_EQ(readText.text(), "Grüße");
  EXPECT_EQ(readList.paths(), list.paths());
  RawDataClipBoardFormat absent(ClipBoardFormatHandle("test.not.offered"));
  EXPECT_FALSE(getClipboard(absent));
}

// offerForeign stands in for another program's targets. UTF8_STRING is read as UTF-8 and STRING as
// Latin-1 (byte F6 gives ö). A uri-list gives paths only when its file URIs decode; a broken
// escape, or only non-file URIs, gives no list. Each offer replaces the previous one, so earlier
// text no longer reads.
TEST_F(HeadlessClipboardTest, ForeignTargetsAreDecodedDefensively)
{
  struct tCase {
    std::map<std::string, std::string> targets;
    bool text, list;
    std::string expectedText;
    std::vector<std::string> expectedPaths;
  };
  const tCase cases[] = {
      {{{"UTF8_STRING", "Köln"}}, true, false, "Köln", {}},
      {{{"STRING", "K\xF6ln"}}, true, false, "Köln", {}},
      {{{"text/uri-list", "file:///a%20b\r\nfile://localhost/c\r\n"}}, false, true, "", {"/a b", "/c"}},
      {{{"text/uri-list", "file:///a%2\r\n"}}, false, false, "", {}},
      {{{"text/uri-list", "http://example.org/x\r\n"}}, false, false, "", {}},
  };
  for (const tCase& c : cases) {
    board().offerForeign(c.targets);
    TextClipBoardFormat text;
    FileListClipBoardFormat list;
    EXPECT_EQ(getClipboard(text), c.text);
    EXPECT_EQ(getClipboard(list), c.list);
    if (c.text) {
      EXPECT_EQ(text.text(), c.expectedText);
    }
    if (c.list) {
      EXPECT_EQ(list.paths(), c.expectedPaths);
    }
  }
}

TEST_F(HeadlessClipboardTest, InternalObjectIsHonouredOnlyWhileThisProcessOffersIt)
{
  const std::string object = "inside";
  InternalClipBoardFormat format;
  format.setObject(&object, sizeof(std::string));
  ASSERT_TRUE(setClipboard({&format}));
  InternalClipBoardFormat read;
  ASSERT_TRUE(getClipboard(read));
  EXPECT_EQ(read.pointer(), &object);

  // Another program offering a token (even one shaped like ours) or raw bytes gets nothing.
  const std::string target = ClipBoardFormatHandle::nameOf(format.number());
  for (const std::string& foreign : {std::string("kelomark-internal:1-00000000deadbeef:1"), std::string(16, 'x')}) {
    // Neither a token-shaped string nor 16 raw bytes from another program may turn into a pointer,
    // so both reads must fail.
    board().offerForeign({{target, foreign}});
    InternalClipBoardFormat stale;
    EXPECT_FALSE(getClipboard(stale)) << foreign;
  }
}

} // namespace

namespace {
// Numbers start at kBase + 1 in order of first use, and a repeated name keeps its number; the
// expected values hold only while these are the first drag names registered in the process.
TEST(DragTypeRegistry, NamesAreNumberedFromTheBaseInOrderOfFirstUse)
{
  const uint64_t first = DragTypeRegistry::numberOf("test.drag.first");
  const uint64_t second = DragTypeRegistry::numberOf("test.drag.second");
  EXPECT_EQ(first, DragTypeRegistry::kBase + 1);
  EXPECT_EQ(second, DragTypeRegistry::kBase + 2);
  EXPECT_EQ(DragTypeRegistry::numberOf("test.drag.first"), first);
  EXPECT_EQ(DragTypeRegistry::numberOf("test.drag.third"), DragTypeRegistry::kBase + 3);
}
} // namespace
