// The Text interface's answers over a label's UTF-8 text: offsets count characters, so every
// case sits behind two- and four-byte characters; then the ends of the text, an empty text and
// offsets outside it.
#include "trellis/linux/AtspiText.h"

#include <gtest/gtest.h>

#include <string>

namespace Kelo::Trellis::DETAIL {
namespace {

// Characters: Ü0 b1 e2 r3 ␠4 ␠5 a6 l7 l8 ⏎9 n10 ö11 ␠12 𝄞13; 14 characters in 19 bytes.
constexpr const char* kText = "\xC3\x9C"
                              "ber  all\nn\xC3\xB6 \xF0\x9D\x84\x9E";
// The first ten characters, 0 up to 10, ending with the line feed that line pieces hold; the
// leading two-byte character makes it 11 bytes, so a byte count would put its end one place too
// far.
constexpr const char* kFirstLine = "\xC3\x9C"
                                   "ber  all\n";
// Characters 10 up to 14, which is the end of the text with no line feed after it: nine bytes for
// four characters, because one character takes two bytes and the last takes four.
constexpr const char* kSecondLine = "n\xC3\xB6 \xF0\x9D\x84\x9E";
// Character 13 starts at byte 15 of kText (2 + 9 + 1 + 2 + 1 bytes precede it), so a range of
// 13..14 that equals these four bytes shows offsets are counted in characters.
constexpr const char* kClef = "\xF0\x9D\x84\x9E";

// Member names the cases pass to textAroundOffset; the name picks the direction of the search, and
// any other name gets no answer.
constexpr const char* kAt = "GetTextAtOffset";
constexpr const char* kBefore = "GetTextBeforeOffset";
constexpr const char* kAfter = "GetTextAfterOffset";
constexpr const char* kStringAt = "GetStringAtOffset";

// Boundary types, for the first three calls.
constexpr uint32_t kCharacter = 0;
constexpr uint32_t kWordStart = 1;
// Used once, at offset 7, where it gives the same piece as kWordStart would, so the cases do not
// tell word starts from word ends apart; kLineEnd at offset 10 is the same for lines.
constexpr uint32_t kWordEnd = 2;
constexpr uint32_t kSentenceStart = 3;
constexpr uint32_t kLineStart = 5;
constexpr uint32_t kLineEnd = 6;
// Granularities, for GetStringAtOffset.
constexpr uint32_t kByCharacter = 0;
constexpr uint32_t kByWord = 1;
constexpr uint32_t kBySentence = 2;
constexpr uint32_t kByLine = 3;
constexpr uint32_t kByParagraph = 4;

// One call and the answer it must give: piece is the expected UTF-8 bytes, and start and end are
// character offsets with end exclusive, so an empty piece has start equal to end.
struct OffsetCase {
  const char* call;
  uint32_t kind;
  int32_t offset;
  const char* piece;
  int32_t start;
  int32_t end;
  // Designated initializers leave this at kText, so only cases over another text name one.
  const char* text = kText;
};

// Found by argument lookup in this namespace, so a failing parameter is printed as its call,
// offset, kind and text rather than as the struct's bytes.
std::ostream& operator<<(std::ostream& out, const OffsetCase& c)
{
  return out << c.call << "(" << c.offset << ", kind " << c.kind << ") over \"" << c.text << "\"";
}

class AtspiTextOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

// Every case runs one call and checks the piece bytes and the character range together; a case can
// only pass if the bytes and the offsets agree, which they do only when offsets count characters.
TEST_P(AtspiTextOffsetTest, AnswersThePieceAndItsCharacterRange)
{
  const OffsetCase& c = GetParam();
  const std::optional<tTextAnswer> answer = textAroundOffset(c.text, c.call, c.offset, c.kind);
  // ASSERT rather than EXPECT, so a missing answer ends the case before the dereferences below.
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->text, c.piece);
  EXPECT_EQ(answer->range.start, c.start);
  EXPECT_EQ(answer->range.end, c.end);
}

// At gives the character covering the offset, Before the one ending at it, and After the first one
// after the character at it; After at 12 skips the blank at 12..13 and answers kClef at 13..14.
// When nothing is found, the empty piece sits where the search ran out: 0..0 for Before at 0, and
// 14..14 for After at 13.
INSTANTIATE_TEST_SUITE_P(
    Characters, AtspiTextOffsetTest,
    ::testing::Values(
        OffsetCase{.call = kAt, .kind = kCharacter, .offset = 0, .piece = "\xC3\x9C", .start = 0, .end = 1},
        OffsetCase{.call = kAt, .kind = kCharacter, .offset = 11, .piece = "\xC3\xB6", .start = 11, .end = 12},
        OffsetCase{.call = kAt, .kind = kCharacter, .offset = 13, .piece = kClef, .start = 13, .end = 14},
        OffsetCase{.call = kBefore, .kind = kCharacter, .offset = 12, .piece = "\xC3\xB6", .start = 11, .end = 12},
        OffsetCase{.call = kBefore, .kind = kCharacter, .offset = 0, .piece = "", .start = 0, .end = 0},
        OffsetCase{.call = kAfter, .kind = kCharacter, .offset = 12, .piece = kClef, .start = 13, .end = 14},
        OffsetCase{.call = kAfter, .kind = kCharacter, .offset = 13, .piece = "", .start = 14, .end = 14},
        OffsetCase{.call = kStringAt, .kind = kByCharacter, .offset = 9, .piece = "\n", .start = 9, .end = 10}));

// A word runs from its first character to the next word's: the blanks after it, a line feed
// among them, are its own.
INSTANTIATE_TEST_SUITE_P(
    Words, AtspiTextOffsetTest,
    ::testing::Values(
        OffsetCase{.call = kAt,
                   .kind = kWordStart,
                   .offset = 0,
                   .piece = "\xC3\x9C"
                            "ber  ",
                   .start = 0,
                   .end = 6},
        OffsetCase{.call = kAt,
                   .kind = kWordStart,
                   .offset = 5,
                   .piece = "\xC3\x9C"
                            "ber  ",
                   .start = 0,
                   .end = 6},
        OffsetCase{.call = kAt, .kind = kWordStart, .offset = 9, .piece = "all\n", .start = 6, .end = 10},
        OffsetCase{.call = kAt, .kind = kWordEnd, .offset = 7, .piece = "all\n", .start = 6, .end = 10},
        OffsetCase{.call = kAt, .kind = kWordStart, .offset = 13, .piece = kClef, .start = 13, .end = 14},
        OffsetCase{.call = kBefore, .kind = kWordStart, .offset = 11, .piece = "all\n", .start = 6, .end = 10},
        OffsetCase{.call = kBefore, .kind = kWordStart, .offset = 3, .piece = "", .start = 0, .end = 0},
        OffsetCase{.call = kAfter, .kind = kWordStart, .offset = 2, .piece = "all\n", .start = 6, .end = 10},
        OffsetCase{.call = kAfter, .kind = kWordStart, .offset = 11, .piece = kClef, .start = 13, .end = 14},
        OffsetCase{.call = kAfter, .kind = kWordStart, .offset = 13, .piece = "", .start = 14, .end = 14},
        OffsetCase{.call = kStringAt, .kind = kByWord, .offset = 12, .piece = "n\xC3\xB6 ", .start = 10, .end = 13},
        // Blanks before the first word are a piece of their own.
        OffsetCase{.call = kAt, .kind = kWordStart, .offset = 0, .piece = "  ", .start = 0, .end = 2, .text = "  ab"}));

// A line runs to its line feed, which it holds; sentences of a label are its whole text and
// paragraphs its lines.
INSTANTIATE_TEST_SUITE_P(
    Lines, AtspiTextOffsetTest,
    ::testing::Values(
        OffsetCase{.call = kAt, .kind = kLineStart, .offset = 3, .piece = kFirstLine, .start = 0, .end = 10},
        OffsetCase{.call = kAt, .kind = kLineStart, .offset = 9, .piece = kFirstLine, .start = 0, .end = 10},
        OffsetCase{.call = kAt, .kind = kLineEnd, .offset = 10, .piece = kSecondLine, .start = 10, .end = 14},
        OffsetCase{.call = kBefore, .kind = kLineStart, .offset = 12, .piece = kFirstLine, .start = 0, .end = 10},
        OffsetCase{.call = kBefore, .kind = kLineStart, .offset = 4, .piece = "", .start = 0, .end = 0},
        OffsetCase{.call = kAfter, .kind = kLineStart, .offset = 0, .piece = kSecondLine, .start = 10, .end = 14},
        OffsetCase{.call = kAfter, .kind = kLineStart, .offset = 10, .piece = "", .start = 14, .end = 14},
        OffsetCase{.call = kStringAt, .kind = kByLine, .offset = 2, .piece = kFirstLine, .start = 0, .end = 10},
        OffsetCase{.call = kStringAt, .kind = kByParagraph, .offset = 13, .piece = kSecondLine, .start = 10, .end = 14},
        OffsetCase{.call = kAt, .kind = kSentenceStart, .offset = 7, .piece = kText, .start = 0, .end = 14},
        OffsetCase{.call = kStringAt, .kind = kBySentence, .offset = 4, .piece = kText, .start = 0, .end = 14},
        OffsetCase{.call = kBefore, .kind = kSentenceStart, .offset = 7, .piece = "", .start = 0, .end = 0},
        OffsetCase{.call = kAfter, .kind = kSentenceStart, .offset = 7, .piece = "", .start = 14, .end = 14},
        // An empty line is a line; nothing follows the last line feed.
        OffsetCase{.call = kAt, .kind = kLineStart, .offset = 2, .piece = "\n", .start = 2, .end = 3, .text = "a\n\nb"},
        OffsetCase{
            .call = kAfter, .kind = kLineStart, .offset = 0, .piece = "", .start = 3, .end = 3, .text = "ab\n"}));

// At the end of the text (where a caret after the last character stands) nothing is at the
// offset and the last piece is before it. Offsets outside the text find nothing at or after them,
// and nothing lies before a negative one.
INSTANTIATE_TEST_SUITE_P(
    Ends, AtspiTextOffsetTest,
    ::testing::Values(
        OffsetCase{.call = kAt, .kind = kCharacter, .offset = 14, .piece = "", .start = 14, .end = 14},
        OffsetCase{.call = kBefore, .kind = kCharacter, .offset = 14, .piece = kClef, .start = 13, .end = 14},
        OffsetCase{.call = kBefore, .kind = kWordStart, .offset = 14, .piece = kClef, .start = 13, .end = 14},
        OffsetCase{.call = kBefore, .kind = kLineStart, .offset = 14, .piece = kSecondLine, .start = 10, .end = 14},
        OffsetCase{.call = kStringAt, .kind = kByWord, .offset = 14, .piece = "", .start = 14, .end = 14},
        OffsetCase{.call = kAt, .kind = kWordStart, .offset = 99, .piece = "", .start = 14, .end = 14},
        OffsetCase{.call = kAfter, .kind = kLineStart, .offset = 99, .piece = "", .start = 14, .end = 14},
        OffsetCase{.call = kAt, .kind = kLineStart, .offset = -1, .piece = "", .start = 14, .end = 14},
        OffsetCase{.call = kStringAt, .kind = kByLine, .offset = -3, .piece = "", .start = 14, .end = 14},
        OffsetCase{.call = kAfter, .kind = kCharacter, .offset = -1, .piece = "", .start = 14, .end = 14},
        OffsetCase{.call = kBefore, .kind = kCharacter, .offset = -1, .piece = "", .start = 0, .end = 0},
        OffsetCase{.call = kBefore, .kind = kLineStart, .offset = -1, .piece = "", .start = 0, .end = 0},
        OffsetCase{.call = kAt, .kind = kCharacter, .offset = 0, .piece = "", .start = 0, .end = 0, .text = ""},
        OffsetCase{.call = kAt, .kind = kWordStart, .offset = 3, .piece = "", .start = 0, .end = 0, .text = ""},
        OffsetCase{.call = kBefore, .kind = kWordStart, .offset = 0, .piece = "", .start = 0, .end = 0, .text = ""},
        OffsetCase{.call = kAfter, .kind = kLineStart, .offset = 0, .piece = "", .start = 0, .end = 0, .text = ""},
        OffsetCase{.call = kStringAt, .kind = kByLine, .offset = 0, .piece = "", .start = 0, .end = 0, .text = ""}));

// Names must match whole: an empty name, one that only begins with an offset call's name, and
// members of the same interface that are not offset calls all give nullopt for arguments that kAt
// would answer.
TEST(AtspiTextOffsetCallTest, OtherMembersAreNotOffsetCalls)
{
  for (const char* member : {"GetText", "GetCharacterAtOffset", "GetTextAtOffsetX", ""})
    EXPECT_FALSE(textAroundOffset(kText, member, 0, kCharacter).has_value()) << member;
}

// GetText's ranges and GetCharacterAtOffset's code points, in characters.
TEST(AtspiTextTest, RangesAndCharactersCountCharacters)
{
  // Fourteen characters in 19 bytes, so characterCount counts characters, not bytes; an empty text
  // gives 0.
  EXPECT_EQ(characterCount(kText), 14);
  EXPECT_EQ(characterCount(""), 0);
  // Each row is a pair of character offsets and the bytes characterRange must return: an end of -1
  // runs to the end of the text, an end past the text stops there (11..99 gives the last three
  // characters), a negative start counts from 0, and a start after the end, or at the end, gives
  // an empty string.
  const struct {
    int32_t start;
    int32_t end;
    const char* range;
  } ranges[] = {
      {0, -1, kText}, {10, 13, "n\xC3\xB6 "}, {11, 99, "\xC3\xB6 \xF0\x9D\x84\x9E"}, {-3, 1, "\xC3\x9C"},
      {5, 2, ""},     {14, -1, ""},
  };
  // The streamed offsets name the failing row, since the loop runs every row under one test.
  for (const auto& r : ranges)
    EXPECT_EQ(characterRange(kText, r.start, r.end), r.range) << r.start << ".." << r.end;
  // characterAt gives one code point even for two- and four-byte characters (offset 13 gives
  // 0x1D11E from four bytes); the end of the text, 14, and a negative offset both give 0.
  const struct {
    int32_t offset;
    uint32_t codePoint;
  } characters[] = {{0, 0xDC}, {4, ' '}, {11, 0xF6}, {13, 0x1D11E}, {14, 0}, {-1, 0}};
  for (const auto& c : characters)
    EXPECT_EQ(characterAt(kText, c.offset), c.codePoint) << "at " << c.offset;
}

} // namespace
} // namespace Kelo::Trellis::DETAIL
