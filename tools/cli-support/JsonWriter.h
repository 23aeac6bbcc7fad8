#pragma once
// Writes one JSON document (RFC 8259) for the tools' --json output: objects, arrays, strings,
// numbers, booleans and null, with the commas and escapes in the right places. Strings are taken
// as UTF-8 and passed through; only quotes, backslashes and control characters are escaped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo::CliSupport {

class JsonWriter {
public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  // The name of the next member of the open object.
  JsonWriter& key(std::string_view name);

  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(int64_t number);
  JsonWriter& value(uint64_t number);
  JsonWriter& value(int number) { return value(int64_t(number)); }
  JsonWriter& value(unsigned number) { return value(uint64_t(number)); }
  // Three decimals; not-a-number and infinities become null.
  JsonWriter& value(double number);
  JsonWriter& value(bool truth);
  JsonWriter& null();
  // Null when empty.
  template <typename T> JsonWriter& value(const std::optional<T>& maybe) { return maybe ? value(*maybe) : null(); }

  // The document so far.
  const std::string& text() const { return m_text; }

  static std::string quoted(std::string_view text);

private:
  void separate();
  JsonWriter& raw(std::string_view token);

  std::string m_text;
  // One entry per open object or array: true until its first element is written.
  std::vector<bool> m_first;
  bool m_afterKey = false;
};

} // namespace Kelo::CliSupport
