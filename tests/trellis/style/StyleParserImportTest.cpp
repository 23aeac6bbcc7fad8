// @import: lookup order, shared constants, recursion, failures and names that must not escape.

#include "tests/trellis/style/ParserTestSupport.h"

#include <gtest/gtest.h>

namespace Kelo::Trellis::Test {
namespace {

using Strings = std::vector<std::string>;

// Formats where a selector was read as source:line, the form these tests compare against.
std::string sourceAndLine(const tSelector& selector)
{
  return selector.sourceName + ":" + std::to_string(selector.line);
}

// Imported text shares one constant table. Child reads $outer, defined before the import, and
// After reads $inner, defined inside it. The backslash in the import name becomes / before the
// request. Child's style sits between Before and After in text order. Text given to processString
// is filed under the name (StyleParser2::processString).
TEST(StyleParserImport, ImportedStylesJoinAtTheImportAndShareConstants)
{
  FakeResourceManager resources;
  resources.sheets["sub/child.css"] = "@define $inner 7;\n\nChild { a: $outer; }\n";
  StyleParser2 parser(nullptr, &resources);
  ASSERT_TRUE(parser.processString(
      "@define $outer 3px;\nBefore { x: 1 }\n@import url(\"sub\\child.css\");\nAfter { y: $inner }"));
  EXPECT_EQ(resources.requests, Strings{"sub/child.css"});
  EXPECT_TRUE(parser.errors().empty());
  EXPECT_EQ(describeStyles(parser),
            (Strings{"Before { x=int 1 unit 0; }", "Child { a=int 3 unit 1; }", "After { y=int 7 unit 0; }"}));
  ASSERT_EQ(parser.styles().size(), 3u);
  EXPECT_EQ(sourceAndLine(parser.styles()[1].selectors[0]), "sub/child.css:3");
  EXPECT_EQ(sourceAndLine(parser.styles()[2].selectors[0]), "(StyleParser2::processString):4");
}

TEST(StyleParserImport, ErrorsAreFiledUnderTheirOwnSheet)
{
  FakeResourceManager resources;
  resources.sheets["child.css"] = "\n\n%\n@define $c 2;\n";
  resources.sheets["wide.css"] = std::string("\xFF\xFE"
                                             "A\0",
                                             4);
  StyleParser2 parser(nullptr, &resources);
  TextStream main("@define $c 1;\n@import url('child.css');\n@import url('wide.css');\n"
                  "@import url('missing.css');\n@import url('child.css');");
  ASSERT_TRUE(parser.parseStream(main, "main.css"));
  EXPECT_EQ(errorList(parser), (Strings{"|3|PARSER ERROR at line 3: Failed to import stylesheet wide.css",
                                        "|4|PARSER ERROR at line 4: Failed to import stylesheet missing.css",
                                        "|5|PARSER ERROR at line 5: recursive import of stylesheet child.css",
                                        "child.css|3|PARSER ERROR at line 3: Expecting statement, whitespace or eoi",
                                        "child.css|4|PARSER ERROR at line 4: constant already defined",
                                        "wide.css|0|Unsupported buffer encoding"}));
  EXPECT_EQ(describeValue(parser.constants().at("c").value), "int 1 unit 0");
}

// The outer parse reads self.css, and its import reads self.css once more. Inside that copy the
// next import is refused as recursive, so style A is stored twice.
TEST(StyleParserImport, SheetImportingItselfIsReadOnce)
{
  FakeResourceManager resources;
  resources.sheets["self.css"] = "@import url(\"self.css\");\nA { x: 1 }";
  StyleParser2 parser(nullptr, &resources);
  auto stream = resources.getResourceStream("self.css", IResourceManager::eStyleSheet, true);
  ASSERT_TRUE(parser.parseStream(*stream, "self.css"));
  EXPECT_EQ(errorList(parser), Strings{"self.css|1|PARSER ERROR at line 1: recursive import of stylesheet self.css"});
  EXPECT_EQ(parser.styles().size(), 2u);
}

// Names that climb above their folder, are absolute or are empty are refused before any resource
// request. Each refusal is reported as a failed import at its own line, with backslashes already
// turned into /.
TEST(StyleParserImport, NamesLeavingTheirFolderAreRefused)
{
  FakeResourceManager resources;
  StyleParser2 parser(nullptr, &resources);
  ASSERT_TRUE(parser.processString("@import url('../up.css');\n@import url('/etc/passwd');\n"
                                   "@import url('a\\..\\..\\b.css');\n@import url('');"));
  EXPECT_TRUE(resources.requests.empty());
  EXPECT_EQ(stringErrors(parser), (Strings{parserError(1, "Failed to import stylesheet ../up.css"),
                                           parserError(2, "Failed to import stylesheet /etc/passwd"),
                                           parserError(3, "Failed to import stylesheet a/../../b.css"),
                                           parserError(4, "Failed to import stylesheet ")}));
}

// Each generated name differs from the last, so no name repeats and only the depth limit ends the
// chain. Exactly kMaximumImportDepth requests are made, and one recursive-import message is filed
// under one sheet.
TEST(StyleParserImport, EndlessChainOfDistinctNamesStops)
{
  FakeResourceManager resources;
  // Every name imports a longer spelling of itself.
  resources.generator = [](const std::string& name) { return "@import url('./" + name + "');"; };
  StyleParser2 parser(nullptr, &resources);
  ASSERT_TRUE(parser.processString("@import url('a.css');"));
  EXPECT_EQ(resources.requests.size(), size_t(StyleParser2::kMaximumImportDepth));
  ASSERT_EQ(parser.errors().size(), 1u);
  const auto& [path, messages] = *parser.errors().begin();
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_NE(messages.begin()->second.find("recursive import of stylesheet ./"), std::string::npos);
}

// Real files from the test data folder: an import resolves beside the importing sheet, and errors
// and selector sources carry that sheet's full path.
TEST(StyleParserImport, FilesBesideTheImportingSheet)
{
  const std::string folder = KELO_TRELLIS_TEST_DATA;
  StyleParser2 parser(nullptr);
  ASSERT_TRUE(parser.parseFile(folder + "/import-main.css"));
  EXPECT_EQ(describeStyles(parser), (Strings{"Main { a=int 1 unit 0; }", "Child { b=unsigned FF0A0B0C unit 6; }",
                                             "Child < Main (direct) { c=text 'from-child' unit 5; }"}));
  ASSERT_EQ(parser.styles().size(), 3u);
  EXPECT_EQ(sourceAndLine(parser.styles()[1].selectors[0]), folder + "/import-child.css:4");
  EXPECT_EQ(errorList(parser),
            (Strings{folder + "/import-child.css|2|PARSER ERROR at line 2: Expecting statement, whitespace or eoi",
                     folder + "/import-main.css|3|PARSER ERROR at line 3: Failed to import stylesheet " + folder +
                         "/missing-child.css"}));
}

} // namespace
} // namespace Kelo::Trellis::Test
