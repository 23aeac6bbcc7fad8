/*
 * Builds the JSON text in a single string as calls arrive. Every token passes through raw, which
 * lets separate decide whether a comma goes first. A stack of flags, one per open object or array,
 * records whether its first element is still to come. A flag set by key suppresses the comma
 * before that member's value. Callers must nest containers and alternate key and value themselves,
 * because nothing here checks them.
 */
#include "tools/cli-support/JsonWriter.h"

#include <cmath>
#include <cstdio>

namespace Kelo::CliSupport {

// No comma follows a key, and none precedes a container's first element or a top-level token
// (empty stack). For example, beginArray, value 1, value 2 yields [1,2 because the first value
// only clears the flag.
void JsonWriter::separate()
{
  if (m_afterKey) {
    m_afterKey = false;
    return;
  }
  if (!m_first.empty()) {
    if (!m_first.back())
      m_text += ',';
    m_first.back() = false;
  }
}

JsonWriter& JsonWriter::raw(std::string_view token)
{
  separate();
  m_text += token;
  return *this;
}

JsonWriter& JsonWriter::beginObject()
{
  raw("{");
  m_first.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::endObject()
{
  // The bracket is appended directly, not through separate, so no comma precedes it. The parent's
  // flag was already cleared when this container began.
  m_first.pop_back();
  m_text += '}';
  return *this;
}

JsonWriter& JsonWriter::beginArray()
{
  raw("[");
  m_first.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::endArray()
{
  m_first.pop_back();
  m_text += ']';
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
  raw(quoted(name));
  m_text += ':';
  m_afterKey = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text)
{
  return raw(quoted(text));
}

JsonWriter& JsonWriter::value(int64_t number)
{
  return raw(std::to_string(number));
}

JsonWriter& JsonWriter::value(uint64_t number)
{
  return raw(std::to_string(number));
}

JsonWriter& JsonWriter::value(double number)
{
  if (!std::isfinite(number))
    return null();
  char text[64];
  // %.3f always writes three decimals, so 2.5 becomes 2.500.
  std::snprintf(text, sizeof text, "%.3f", number);
  return raw(text);
}

JsonWriter& JsonWriter::value(bool truth)
{
  return raw(truth ? "true" : "false");
}

JsonWriter& JsonWriter::null()
{
  return raw("null");
}

std::string JsonWriter::quoted(std::string_view text)
{
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      if (static_cast<unsigned char>(c) < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
        out += escape;
      } else {
        out += c;
      }
    }
  }
  out += '"';
  return out;
}

} // namespace Kelo::CliSupport
