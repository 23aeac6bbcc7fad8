#include "tools/cli-support/PrintableText.h"

#include <cstdint>
#include <cstdio>

namespace Kelo::CliSupport {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF are not).
size_t utf8SequenceLength(std::string_view text, char32_t& codePoint)
{
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length)
    return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80)
      return 0;
    codePoint = (codePoint << 6) | (byte(i) & 0x3F);
  }
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return 0;
  return length;
}

std::string escaped(std::string_view text, bool tsv)
{
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<uint8_t>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    if (tsv && (byte == '\t' || byte == '\n' || byte == '\r')) {
      out += byte == '\t' ? "\\t" : byte == '\n' ? "\\n" : "\\r";
      ++at;
      continue;
    }
    char32_t codePoint = 0;
    const size_t length = byte >= 0x80 ? utf8SequenceLength(text.substr(at), codePoint) : 0;
    if (length != 0 && codePoint >= 0xA0) {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    // A control character, a C1 control or a byte that is not UTF-8: every byte as \xHH.
    const size_t count = length != 0 ? length : 1;
    for (size_t i = 0; i < count; ++i) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<uint8_t>(text[at + i])));
      out += hex;
    }
    at += count;
  }
  return out;
}

} // namespace

std::string printableText(std::string_view text)
{
  return escaped(text, false);
}

std::string tsvField(std::string_view text)
{
  return escaped(text, true);
}

} // namespace Kelo::CliSupport
