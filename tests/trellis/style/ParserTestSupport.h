#pragma once
// Shared helpers of the style parser tests: parsing a text and reading results back compactly.

#include "orbis/MemoryStorage.h"
#include "orbis/Stream.h"
#include "trellis/IResourceManager.h"
#include "trellis/style/StyleParser2.h"

#include <fmt/format.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kelo::Trellis::Test {

// An Orbis stream over a text it owns.
class TextStream : public Orbis::Stream {
public:
  explicit TextStream(std::string text) : m_text(std::move(text))
  {
    m_memory.attach(static_cast<const void*>(m_text.data()), m_text.size());
    m_storage = &m_memory;
  }

private:
  std::string m_text;
  Orbis::MemoryStorage m_memory;
};

// Serves style sheets from a table (or a generator) and records every request.
class FakeResourceManager : public IResourceManager {
public:
  std::map<std::string, std::string> sheets;
  std::function<std::string(const std::string&)> generator;
  std::vector<std::string> requests;

  std::shared_ptr<Orbis::Stream> getResourceStream(const std::string& name, eResourceKind kind, bool report) override
  {
    requests.push_back(name + (kind == eStyleSheet && report ? "" : " (unexpected kind/report)"));
    if (generator) {
      return std::make_shared<TextStream>(generator(name));
    }
    auto found = sheets.find(name);
    if (found == sheets.end()) {
      return nullptr;
    }
    return std::make_shared<TextStream>(found->second);
  }
};

// Every filed error as "path|line|message", in path then line order.
inline std::vector<std::string> errorList(const StyleParser2& parser)
{
  std::vector<std::string> list;
  for (const auto& [path, messages] : parser.errors()) {
    for (const auto& [line, message] : messages) {
      list.push_back(fmt::format("{}|{}|{}", path, line, message));
    }
  }
  return list;
}

// The errors of a text given to processString (filed under the empty path), as "line|message".
inline std::vector<std::string> stringErrors(const StyleParser2& parser)
{
  std::vector<std::string> list;
  auto found = parser.errors().find("");
  if (found != parser.errors().end()) {
    for (const auto& [line, message] : found->second) {
      list.push_back(std::to_string(line) + "|" + message);
    }
  }
  return list;
}

inline std::string parserError(int line, const std::string& message)
{
  return std::to_string(line) + "|PARSER ERROR at line " + std::to_string(line) + ": " + message;
}

// "Type.class#id[attr op text]" of one selector entry, for compact comparisons.
std::string describeEntry(const tSelectorEntry& entry);
// The subject, its states (name=0/1 for conditions that are not don't-care) and the ancestors,
// e.g. "Button:selected=1:over=1 < Bar#widgets < tree<Bar>.Design (direct)".
std::string describeSelector(const tSelector& selector);
// "selector, selector { name=value; ... }" for every style of the parser.
std::vector<std::string> describeStyles(const StyleParser2& parser);
std::string describeValue(const tPropertyValue& value);

} // namespace Kelo::Trellis::Test
