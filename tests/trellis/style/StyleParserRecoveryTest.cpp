// Syntax errors: the messages, their true line numbers and what survives recovery.

#include "tests/trellis/style/ParserTestSupport.h"

#include <gtest/gtest.h>

namespace Kelo::Trellis::Test {
namespace {

using Strings = std::vector<std::string>;

struct RecoveryCase {
  const char* text;
  Strings errors; // "line|message"
  Strings styles; // describeStyles
};

class RecoveryTest : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(RecoveryTest, MessagesAndSurvivingStyles)
{
  const RecoveryCase& c = GetParam();
  StyleParser2 parser(nullptr);
  EXPECT_TRUE(parser.processString(c.text));
  EXPECT_EQ(stringErrors(parser), c.errors);
  EXPECT_EQ(describeStyles(parser), c.styles);
}

INSTANTIATE_TEST_SUITE_P(
    Recovery, RecoveryTest,
    ::testing::Values(
        RecoveryCase{"Bar { spacing: 2;; }", {parserError(1, "Expecting } or ;")}, {}},
        RecoveryCase{"A ; { x: 1 }", {parserError(1, "Expecting selector relation operator or {")}, {}},
        // A declaration without ":" is kept with its name and the value int 0.
        RecoveryCase{"A { x 1 }\nB { y: 2 }",
                     {parserError(1, "Expecting :")},
                     {"A { x=int 0 unit 0; }", "B { y=int 2 unit 0; }"}},
        RecoveryCase{"A { x: 1\n\n", {parserError(3, "Expecting } or ;")}, {}},
        RecoveryCase{"A {\n  x: 1;\n  y: 2\n  z: 3;\n}\nB { w: 4 }",
                     {parserError(4, "Expecting } or ;"), parserError(5, "Expecting statement, whitespace or eoi")},
                     {"B { w=int 4 unit 0; }"}},
        // The closing brace inside the comment does not end the recovery scan.
        RecoveryCase{"A { x: = /* } */ 1 }\nB { y: 2 }",
                     {parserError(1, "Expecting Property")},
                     {"A { x=int 0 unit 0; }", "B { y=int 2 unit 0; }"}},
        RecoveryCase{"A { x: = // }\n }\nB { y: 2 }",
                     {parserError(1, "Expecting Property")},
                     {"A { x=int 0 unit 0; }", "B { y=int 2 unit 0; }"}},
        // Garbage that cannot begin a statement costs one message per line; the scan stops
        // only at a line feed, so a lone CR does not end the skipped text.
        RecoveryCase{"%%\n%% %%\r\n%%\rA { x: 1 }\nB { y: 2 }",
                     {parserError(1, "Expecting statement, whitespace or eoi"),
                      parserError(2, "Expecting statement, whitespace or eoi"),
                      parserError(3, "Expecting statement, whitespace or eoi")},
                     {"B { y=int 2 unit 0; }"}},
        // A broken selector is cut at the end of its line and yields no record.
        RecoveryCase{
            "A<5> B\n{ x: 1 }\nC { y: 2 }", {parserError(1, "Expecting Identifier")}, {"C { y=int 2 unit 0; }"}},
        RecoveryCase{"A<5> B\n, D { x: 1 }", {parserError(1, "Expecting Identifier")}, {"D { x=int 1 unit 0; }"}},
        RecoveryCase{
            "A, B: { x: 1 }\nC { y: 2 }",
            {parserError(1, "Expecting unnamed-rule"), parserError(2, "Expecting selector relation operator or {")},
            {}},
        // After a style's recovery the rest of its line is not a statement start.
        RecoveryCase{"A { x: 1;; }\nB { y: 2 }",
                     {parserError(1, "Expecting } or ;"), parserError(1, "Expecting statement, whitespace or eoi")},
                     {"B { y=int 2 unit 0; }"}},
        RecoveryCase{"A { x: 1;; }B { y: 2 }", {parserError(1, "Expecting } or ;")}, {"B { y=int 2 unit 0; }"}},
        RecoveryCase{"A { x: rgb(1,2); y: rgb(; z: 3 }",
                     {parserError(1, "invalid color declaration"), parserError(1, "Expecting unnamed-rule")},
                     {"A { x=unsigned 00000000 unit 6; y=int 0 unit 0; }"}},
        RecoveryCase{"/* never closed\n\nA { x: 1 }", {parserError(1, "Expecting statement, whitespace or eoi")}, {}},
        RecoveryCase{"@import url(\"x\")\n",
                     {parserError(1, "Failed to import stylesheet x"), parserError(2, "Expecting ;")},
                     {}},
        RecoveryCase{"A { i: url('a\nb') }", {parserError(1, "Expecting '")}, {"A { i=int 0 unit 0; }"}}));

// With every style ending in ";", a line break and "}", the parser backs up over a line break
// per style; the reported line must still be the true one.
TEST(StyleParserLines, BackingUpNeverCountsALineTwice)
{
  for (const char* lineBreak : {"\n", "\r\n", "\r"}) {
    std::string text;
    for (int style = 0; style < 13; ++style) {
      text += "S" + std::to_string(style) + " { a: 1;" + lineBreak + "  b: 2px ;" + lineBreak + "}" + lineBreak;
    }
    text += "Broken { x: 1 ; ; }Last { y: 1 }";
    StyleParser2 parser(nullptr);
    ASSERT_TRUE(parser.processString(text.c_str()));
    EXPECT_EQ(stringErrors(parser), Strings{parserError(40, "Expecting } or ;")});
    ASSERT_EQ(parser.styles().size(), 14u);
    for (int style = 0; style < 13; ++style) {
      EXPECT_EQ(parser.styles()[style].selectors[0].line, 3 * style + 1);
    }
    EXPECT_EQ(parser.styles()[13].selectors[0].line, 40);
  }
}

TEST(StyleParserLines, IntegerLookaheadOverLineBreaks)
{
  StyleParser2 parser(nullptr);
  ASSERT_TRUE(parser.processString("A { x: 1\n\n// c\n}\n%\nB { y: 2 }"));
  EXPECT_EQ(stringErrors(parser), Strings{parserError(5, "Expecting statement, whitespace or eoi")});
  EXPECT_EQ(describeStyles(parser), (Strings{"A { x=int 1 unit 0; }", "B { y=int 2 unit 0; }"}));
  EXPECT_EQ(parser.styles()[1].selectors[0].line, 6);
}

} // namespace
} // namespace Kelo::Trellis::Test
