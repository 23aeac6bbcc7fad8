// The tools' JSON writer: separators, nesting, escapes and the values that have no JSON form.
#include "tools/cli-support/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Kelo::ToolTests {
namespace {

using CliSupport::JsonWriter;

// One document is built through chained calls and compared as a whole, so the separators between
// keys, values and nested containers, and the empty [] and {}, are all checked at once.
TEST(JsonWriter, NestedDocument)
{
  JsonWriter json;
  json.beginObject();
  // An empty std::optional<std::string> is written as null.
  json.key("unit")
      .beginObject()
      .key("serial")
      .value("VTR61-0001")
      .key("release")
      .value(std::optional<std::string>())
      .endObject();
  json.key("sizes")
      .beginArray()
      .value(uint64_t(383541248))
      .value(-2)
      .beginArray()
      .endArray()
      .beginObject()
      .endObject()
      .endArray();
  // Doubles come out with three decimals, so 1.25 becomes 1.250; NaN and infinity have no JSON
  // form and are written as null.
  json.key("seconds").value(1.25).key("ok").value(true).key("nan").value(std::nan(""));
  json.key("inf").value(std::numeric_limits<double>::infinity());
  json.endObject();
  EXPECT_EQ(json.text(), R"({"unit":{"serial":"VTR61-0001","release":null},"sizes":[383541248,-2,[],{}],)"
                         R"("seconds":1.250,"ok":true,"nan":null,"inf":null})");
}

TEST(JsonWriter, StringEscapes)
{
  struct tCase {
    std::string text;
    const char* quoted;
  };
  const tCase cases[] = {
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\path", R"("C:\\path")"},
      {"a\nb\tc\r", R"("a\nb\tc\r")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {std::string("nul\0in", 6), R"("nul\u0000in")"},
      {"Vantor \xE2\x80\x9C"
       "61\xE2\x80\x9D",
       "\"Vantor \xE2\x80\x9C"
       "61\xE2\x80\x9D\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JsonWriter::quoted(c.text), c.quoted);
}

} // namespace
} // namespace Kelo::ToolTests
