// Values, selectors, styles, constants and encodings of well-formed (or nearly) sheets.

#include "tests/trellis/style/ParserTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Kelo::Trellis::Test {
namespace {

using Strings = std::vector<std::string>;

struct ValueCase {
  const char* value;    // written as «A { x: VALUE; }»
  const char* expected; // describeValue of the declaration, or "" when no style results
  Strings errors;
};

class ValueTest : public ::testing::TestWithParam<ValueCase> {};

// The value is wrapped in a one-declaration style and parsed from a string, and the recorded
// errors are checked before the result. When a style is expected, there must be exactly one style
// with exactly one declaration named x, and the description of its value must match.
TEST_P(ValueTest, DeclarationValue)
{
  const ValueCase& c = GetParam();
  StyleParser2 parser(nullptr);
  std::string text = std::string("A { x: ") + c.value + "; }";
  // processString returns true in every case here, including those that record errors, so a failed
  // parse shows in the error list and not in the return value.
  ASSERT_TRUE(parser.processString(text.c_str()));
  EXPECT_EQ(stringErrors(parser), c.errors);
  if (*c.expected == 0) {
    EXPECT_TRUE(parser.styles().empty());
    return;
  }
  ASSERT_EQ(parser.styles().size(), 1u);
  ASSERT_EQ(parser.styles()[0].declarations.size(), 1u);
  EXPECT_EQ(parser.styles()[0].declarations[0].name, InternedName("x"));
  EXPECT_EQ(describeValue(parser.styles()[0].declarations[0].value), c.expected);
}

// The expectations give these units: plain numbers 0, px 1 (even after a space or comments), % 2,
// booleans 3, url() 4, bare words 5 and colours 6. Colours print as eight hex digits with the
// fourth rgba component in the top byte, FF when absent, so RGBA(1,2,3,4) gives 04010203. A
// component of 256 comes out as 00, #aBc is read as the number ABC without being expanded, and
// #80102030 keeps FF on top. Only lowercase true and false are booleans.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueTest,
    ::testing::Values(
        ValueCase{"5", "int 5 unit 0", {}}, ValueCase{"5px", "int 5 unit 1", {}}, ValueCase{"5 px", "int 5 unit 1", {}},
        ValueCase{"5 /* c */ px /* d */", "int 5 unit 1", {}}, ValueCase{"50%", "int 50 unit 2", {}},
        ValueCase{"1.5px", "float 1.5 unit 1", {}}, ValueCase{"-2", "int -2 unit 0", {}},
        ValueCase{"+3", "int 3 unit 0", {}}, ValueCase{"1e3", "float 1000 unit 0", {}},
        ValueCase{".5", "float 0.5 unit 0", {}},
        // Beyond 32 bits the integer reading fails and the float reading takes the text.
        ValueCase{"4294967296", "float 4294967300 unit 0", {}}, ValueCase{"-inf", "float -inf unit 0", {}},
        ValueCase{"Infinity", "float inf unit 0", {}}, ValueCase{"rgb(1, 2, 3)", "unsigned FF010203 unit 6", {}},
        ValueCase{"RGBA( 1,2,3,4 )", "unsigned 04010203 unit 6", {}},
        ValueCase{"rgb(256,0,0)", "unsigned FF000000 unit 6", {}},
        ValueCase{"rgb(1,2)", "unsigned 00000000 unit 6", {parserError(1, "invalid color declaration")}},
        ValueCase{"rgba(1,2,3)", "unsigned 00000000 unit 6", {parserError(1, "invalid color declaration")}},
        ValueCase{"#102030", "unsigned FF102030 unit 6", {}}, ValueCase{"#80102030", "unsigned FF102030 unit 6", {}},
        ValueCase{"#aBc", "unsigned FF000ABC unit 6", {}},
        ValueCase{"#g", "int 0 unit 0", {parserError(1, "Expecting hexadecimal digits")}},
        ValueCase{"url( \"a b.png\" )", "text 'a b.png' unit 4", {}}, ValueCase{"URL('x')", "text 'x' unit 4", {}},
        ValueCase{"url(\"it's\")", "text 'it's' unit 4", {}},
        // A declaration ended by recovery keeps its name with the value it had reached.
        ValueCase{"url(x)", "int 0 unit 0", {parserError(1, "Expecting string")}},
        ValueCase{"no", "text 'no' unit 5", {}}, ValueCase{"True", "text 'True' unit 5", {}},
        ValueCase{"true", "bool true unit 3", {}}, ValueCase{"false", "bool false unit 3", {}},
        ValueCase{"bold-italic_2", "text 'bold-italic_2' unit 5", {}},
        // A float followed by more text ends the declaration too early; the style is lost.
        ValueCase{"5 6", "", {parserError(1, "Expecting } or ;")}},
        ValueCase{"rgbx", "int 0 unit 0", {parserError(1, "Expecting (")}},
        ValueCase{"", "int 0 unit 0", {parserError(1, "Expecting Property")}}));

// nan and NaN, in either case, are read as float NaN and not as text, and the last declaration
// needs no semicolon. NaN never equals itself, so each value is checked with std::isnan.
TEST(StyleParserValues, FloatLiteralsAreNumbers)
{
  StyleParser2 parser(nullptr);
  ASSERT_TRUE(parser.processString("A { a: nan; b: NaN }"));
  ASSERT_EQ(parser.styles().size(), 1u);
  for (const auto& declaration : parser.styles()[0].declarations) {
    ASSERT_EQ(declaration.value.kind(), tPropertyValue::eFloat);
    EXPECT_TRUE(std::isnan(std::get<float>(declaration.value.value)));
  }
}

// Non-ASCII bytes in a block comment, a url() string and a // line comment are taken byte for
// byte. No error is recorded, and the url text is reproduced unchanged.
TEST(StyleParserValues, NonASCIIBytesPassThroughStringsAndComments)
{
  StyleParser2 parser(nullptr);
  ASSERT_TRUE(parser.processString("/* \xC3\xA9t\xC3\xA9 */ A { i: url('\xC3\xA9.png') } // \xFF\n"));
  EXPECT_TRUE(stringErrors(parser).empty());
  EXPECT_EQ(describeStyles(parser), Strings{"A { i=text '\xC3\xA9.png' unit 4; }"});
}

struct SelectorCase {
  const char* selectors; // written as «SELECTORS { x: 1 }»
  Strings expected;      // describeSelector of each selector record
  Strings errors;
};

class SelectorTest : public ::testing::TestWithParam<SelectorCase> {};

// processString is given no file name, so every record must carry StyleParser2::kStringSourceName.
// Records are compared in the order of the comma-separated list.
TEST_P(SelectorTest, Records)
{
  const SelectorCase& c = GetParam();
  StyleParser2 parser(nullptr);
  std::string text = std::string(c.selectors) + " { x: 1 }";
  ASSERT_TRUE(parser.processString(text.c_str()));
  EXPECT_EQ(stringErrors(parser), c.errors);
  ASSERT_EQ(parser.styles().size(), 1u);
  Strings records;
  for (const auto& selector : parser.styles()[0].selectors) {
    records.push_back(describeSelector(selector));
    EXPECT_EQ(selector.sourceName, StyleParser2::kStringSourceName);
  }
  EXPECT_EQ(records, c.expected);
}

// Descriptions read from the subject outwards, with each ancestor after "<" and "(direct)" on an
// ancestor that must be the immediate parent (written "::"). Empty class and id are dropped and
// unknown states are ignored silently. A later condition on the same state, or the same attribute
// operator, replaces the earlier one in its first place. States print in a fixed order, and
// ancestors lose their states but keep attributes. A malformed attribute records an error and is
// left out, while later attributes survive.
INSTANTIATE_TEST_SUITE_P(
    Selectors, SelectorTest,
    ::testing::Values(SelectorCase{"tree<Bar>.Design::Bar#widgets Button:selected:over",
                                   {"Button:selected=1:over=1 < Bar#widgets < tree<Bar>.Design (direct)"},
                                   {}},
                      SelectorCase{"tree< Bar >", {"tree<Bar>"}, {}}, SelectorCase{"*", {"*"}, {}},
                      SelectorCase{"*.dark#1-a", {"*.dark#1-a"}, {}}, SelectorCase{"A.#", {"A"}, {}},
                      SelectorCase{"A:!enabled:enabled", {"A:enabled=1"}, {}},
                      SelectorCase{"A:enabled:!enabled:!dormant", {"A:enabled=0:dormant=0"}, {}},
                      SelectorCase{"A:bogus", {"A"}, {}},
                      SelectorCase{"A:down:focus:input:selected", {"A:selected=1:down=1:focus=1:input=1"}, {}},
                      SelectorCase{"A[ x=y ]", {"A[x=y]"}, {}},
                      SelectorCase{"A[x^=a][x$=b][x*=c][x!=d][y=e][x^=f]", {"A[x^=f][x$=b][x*=c][x!=d][y=e]"}, {}},
                      SelectorCase{"A[x = 1]", {"A"}, {parserError(1, "Expecting keyword")}},
                      SelectorCase{"A[x=1][y=z]", {"A[y=z]"}, {parserError(1, "Expecting Identifier")}},
                      SelectorCase{"A[=x]", {"A"}, {parserError(1, "Expecting attribute declaration")}},
                      SelectorCase{"A[x=y] B[z=w]:over", {"B[z=w]:over=1 < A[x=y]"}, {}},
                      SelectorCase{"A :: B C::D", {"D < C (direct) < B < A (direct)"}, {}},
                      SelectorCase{"A:over B", {"B < A"}, {}},
                      SelectorCase{"A, B ,C\n,\nD", {"A", "B", "C", "D"}, {}}));

TEST(StyleParserSelectors, SelectorLineIsWhereTheSelectorListBegins)
{
  StyleParser2 parser(nullptr);
  ASSERT_TRUE(parser.processString("// head\n\nA,\nB\n{ x: 1 }\n/* two\nlines */ C { y: 2 }\n"));
  ASSERT_EQ(parser.styles().size(), 2u);
  ASSERT_EQ(parser.styles()[0].selectors.size(), 2u);
  EXPECT_EQ(parser.styles()[0].selectors[0].line, 3);
  EXPECT_EQ(parser.styles()[0].selectors[1].line, 3);
  EXPECT_EQ(parser.styles()[1].selectors[0].line, 7);
}

// Whitespace, comments, or a selector with an empty body produce no style and no error. The
// closing semicolon is optional, and a repeated declaration name is kept twice, in source order,
// without being merged.
TEST(StyleParserStyles, StyleNeedsSelectorAndDeclaration)
{
  struct Case {
    const char* text;
    Strings styles;
  };
  const Case cases[] = {
      {"", {}},
      {" \t\r\n// only a comment\n/* and\r\n another */", {}},
      {"A { }", {}},
      {"A {}B{x:1}", {"B { x=int 1 unit 0; }"}},
      {"Bar { spacing: 2; }", {"Bar { spacing=int 2 unit 0; }"}},
      {"Bar { spacing: 2 }", {"Bar { spacing=int 2 unit 0; }"}},
      {"Bar{spacing:2;margin:3px}", {"Bar { spacing=int 2 unit 0; margin=int 3 unit 1; }"}},
      {"A, B { a: 1; b: no; a: 2 }", {"A, B { a=int 1 unit 0; b=text 'no' unit 5; a=int 2 unit 0; }"}},
  };
  for (const Case& c : cases) {
    StyleParser2 parser(nullptr);
    // This loop has no SCOPED_TRACE, so the streamed text names the failing case.
    EXPECT_TRUE(parser.processString(c.text)) << c.text;
    EXPECT_TRUE(parser.errors().empty()) << c.text;
    EXPECT_EQ(describeStyles(parser), c.styles) << c.text;
  }
}

// @define takes a $-prefixed name and a value ended by a semicolon, with extra spaces allowed. The
// constants map is keyed without the $, and each entry keeps its name and the line of its
// definition, here 2.
TEST(StyleParserConstants, DefinitionAndUse)
{
  StyleParser2 parser(nullptr);
  ASSERT_TRUE(parser.processString("@define $c rgb(1,2,3);\n@define  $w 5px ;\nA { x: $c; y: $w }"));
  EXPECT_TRUE(parser.errors().empty());
  EXPECT_EQ(describeStyles(parser), Strings{"A { x=unsigned FF010203 unit 6; y=int 5 unit 1; }"});
  ASSERT_EQ(parser.constants().count("w"), 1u);
  EXPECT_EQ(parser.constants().at("w").name, "w");
  EXPECT_EQ(parser.constants().at("w").line, 2);
}

TEST(StyleParserConstants, UndefinedAndRedefined)
{
  StyleParser2 parser(nullptr);
  ASSERT_TRUE(parser.processString("A { x: $c; }\n@define $c 1;\n@define $c 2;\nB { y: $c }"));
  EXPECT_EQ(stringErrors(parser),
            (Strings{parserError(1, "use of undefined constant c"), parserError(3, "constant already defined")}));
  EXPECT_EQ(describeStyles(parser), (Strings{"A { x=float 0 unit 0; }", "B { y=int 1 unit 0; }"}));
  EXPECT_EQ(parser.constants().at("c").line, 2);
}

// "5 6" records "Expecting ;" yet still stores v, as float 5 and not int 5. @define without a $
// name records an error and defines nothing, which leaves exactly one constant.
TEST(StyleParserConstants, FloatFollowedByMoreTextStillDefinesTheConstant)
{
  StyleParser2 parser(nullptr);
  ASSERT_TRUE(parser.processString("@define $v 5 6;\n@define 5;\n"));
  EXPECT_EQ(stringErrors(parser),
            (Strings{parserError(1, "Expecting ;"), parserError(2, "Expecting const identifier")}));
  ASSERT_EQ(parser.constants().size(), 1u);
  EXPECT_EQ(describeValue(parser.constants().at("v").value), "float 5 unit 0");
}

// In these cases the two-byte little-endian mark stays eUTF16LittleEndian unless both following
// bytes are zero, and then it becomes eUTF32LittleEndian.
TEST(StyleParserEncoding, DetectedFromTheByteOrderMark)
{
  struct Case {
    std::string bytes;
    StyleParser2::eEncoding encoding;
  };
  using namespace std::string_literals;
  // The s suffix makes these std::string literals, so their embedded zero bytes are kept. A string
  // built from a plain char pointer would stop at the first zero.
  const Case cases[] = {
      {"A{x:1}", StyleParser2::eNoMark},
      {"\xEF\xBB\xBF"
       "A{x:1}",
       StyleParser2::eUTF8},
      {"\xEF\xBB\xBF", StyleParser2::eNoMark}, // not longer than 3 bytes
      {"\xFE\xFF\0A"s, StyleParser2::eUTF16BigEndian},
      {"\xFF\xFE"
       "A\0"s,
       StyleParser2::eUTF16LittleEndian},
      {"\xFF\xFE\0A"s, StyleParser2::eUTF16LittleEndian},
      {"\0\0\xFE\xFF"s, StyleParser2::eUTF32BigEndian},
      {"\xFF\xFE\0\0"s, StyleParser2::eUTF32LittleEndian},
  };
  for (const Case& c : cases) {
    // An explicit size is passed for the same reason: the data contains zero bytes.
    EXPECT_EQ(StyleParser2::detectEncoding(c.bytes.data(), c.bytes.size()), c.encoding);
  }
}

TEST(StyleParserEncoding, UTF8MarkIsSkippedAndWideTextsAreRefused)
{
  using namespace std::string_literals;
  StyleParser2 utf8(nullptr);
  std::string text = "\xEF\xBB\xBF"
                     "A { x: 1 }";
  // parseBuffer skips the UTF-8 mark before parsing and stamps each selector with the name it is
  // given, here utf8.css.
  EXPECT_TRUE(utf8.parseBuffer(text.data(), text.size(), "utf8.css"));
  EXPECT_TRUE(utf8.errors().empty());
  EXPECT_EQ(describeStyles(utf8), Strings{"A { x=int 1 unit 0; }"});
  EXPECT_EQ(utf8.styles()[0].selectors[0].sourceName, "utf8.css");

  for (const std::string& wide : {"\xFF\xFE"
                                  "A\0{\0"s,
                                  "\xFE\xFF\0A\0{"s, "\xFF\xFE\0\0A\0\0\0"s}) {
    StyleParser2 parser(nullptr);
    EXPECT_FALSE(parser.parseBuffer(wide.data(), wide.size(), "wide.css"));
    EXPECT_EQ(errorList(parser), Strings{"|0|Unsupported buffer encoding"});
    EXPECT_TRUE(parser.styles().empty());
  }
}

TEST(StyleParserStreams, StreamIsReadWhole)
{
  TextStream stream("\xEF\xBB\xBF"
                    "A { x: 1 }\nB { y: 2 }");
  StyleParser2 parser(nullptr);
  EXPECT_TRUE(parser.parseStream(stream, "stream.css"));
  EXPECT_EQ(parser.styles().size(), 2u);
  EXPECT_EQ(parser.styles()[1].selectors[0].sourceName, "stream.css");
  EXPECT_EQ(parser.styles()[1].selectors[0].line, 2);
}

// When a file cannot be opened, parseFile returns false without recording any parser error.
TEST(StyleParserStreams, MissingFileFailsSilently)
{
  StyleParser2 parser(nullptr);
  EXPECT_FALSE(parser.parseFile(KELO_TRELLIS_TEST_DATA "/no-such-sheet.css"));
  EXPECT_TRUE(parser.errors().empty());
}

} // namespace
} // namespace Kelo::Trellis::Test
