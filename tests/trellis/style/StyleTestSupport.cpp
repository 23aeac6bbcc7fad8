/*
 * Builds TestElement chains from a one-line text form and turns looked-up property values into
 * short strings. TestChain splits its text on " > " and parses each part with parseElement, which
 * takes the type and then loops over marker characters, reading each field with readUntil. Each
 * element is linked to the one before it as its parent, so the last element is the subject and the
 * first is the root. Malformed element text throws std::invalid_argument.
 */
#include "tests/trellis/style/StyleTestSupport.h"

#include "tests/trellis/style/ParserTestSupport.h"

#include <fmt/format.h>

#include <stdexcept>

namespace Kelo::Trellis::Test {

void TestElement::setState(const std::string& name, bool set)
{
  // stateIndex returns eStateCount for a name it does not know, and that is turned into an
  // exception instead of setting a bit out of range.
  const size_t index = tStateSelector::stateIndex(name);
  if (index == tStateSelector::eStateCount)
    throw std::invalid_argument("unknown state " + name);
  states.set(index, set);
}

namespace {

// Reads up to the next character of `stops`.
std::string readUntil(const std::string& text, size_t& position, const char* stops)
{
  // The stop character stays in place for the caller to read as the next marker, and when none is
  // found the rest of the text is taken. From 0 in "Button#b", the result is "Button" and position
  // becomes 6.
  const size_t end = text.find_first_of(stops, position);
  std::string part = text.substr(position, end == std::string::npos ? std::string::npos : end - position);
  position = end == std::string::npos ? text.size() : end;
  return part;
}

std::unique_ptr<TestElement> parseElement(const std::string& text)
{
  auto element = std::make_unique<TestElement>();
  size_t position = 0;
  // "*" means no type and becomes an empty name.
  const std::string type = readUntil(text, position, ".#[:/");
  element->type = InternedName(type == "*" ? "" : type);
  while (position < text.size()) {
    const char marker = text[position++];
    if (marker == '.') {
      element->styleClassName = InternedName(readUntil(text, position, ".#[:/"));
    } else if (marker == '#') {
      element->id = InternedName(readUntil(text, position, ".#[:/"));
    } else if (marker == '[') {
      // The attribute name runs up to '=' and its text up to ']'. The two increments skip those
      // separators.
      const std::string name = readUntil(text, position, "=");
      ++position;
      element->attributes[InternedName(name)] = readUntil(text, position, "]");
      ++position;
    } else if (marker == ':') {
      element->setState(readUntil(text, position, ".#[:/"), true);
    } else if (marker == '/') {
      // Any text other than h gives false, so /v marks a vertical bar.
      element->horizontal = readUntil(text, position, ".#[:/") == "h";
    } else {
      // Reached when a field is followed by a character that is not a marker, such as text after
      // ']'.
      throw std::invalid_argument("bad element " + text);
    }
  }
  return element;
}

} // namespace

TestChain::TestChain(const std::string& text)
{
  size_t position = 0;
  for (;;) {
    const size_t end = text.find(" > ", position);
    m_elements.push_back(
        parseElement(text.substr(position, end == std::string::npos ? std::string::npos : end - position)));
    // Every element after the first points to the one before it. The unique_ptrs keep the
    // addresses stable as the vector grows.
    if (m_elements.size() > 1)
      m_elements.back()->parent = m_elements[m_elements.size() - 2].get();
    if (end == std::string::npos)
      break;
    position = end + 3;
  }
}

std::string describeLookup(const tPropertyValue* value)
{
  if (value == nullptr)
    return "none";
  switch (value->kind()) {
  // Points, fonts and pictures are described here, and every other kind goes to describeValue. For
  // fonts and pictures the text shows only whether the pointer is set.
  case tPropertyValue::ePointKind: {
    const tPoint point = std::get<tPoint>(value->value);
    return fmt::format("point ({},{}) unit {}", point.x, point.y, static_cast<int>(value->unit));
  }
  case tPropertyValue::eFontKind: return std::get<std::shared_ptr<Facet::Font>>(value->value) ? "font" : "no font";
  case tPropertyValue::ePictureKind:
    return std::get<std::shared_ptr<LazyPicture>>(value->value) ? "picture" : "no picture";
  default: return describeValue(*value);
  }
}

} // namespace Kelo::Trellis::Test
