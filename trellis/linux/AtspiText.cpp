/*
 * Answers AT-SPI Text queries over UTF-8 labels in character indices rather than bytes.
 * characterStarts maps each index to its first byte, plus the byte size for index count. pieceAt
 * decodes code points through that table to find the piece around an index, and pieceBefore and
 * pieceAfter call pieceAt again beside the current piece. textAroundOffset picks one of them by
 * member name and cuts the range out with characterRange.
 */
#include "trellis/linux/AtspiText.h"

#include <algorithm>
#include <vector>

namespace Kelo::Trellis::DETAIL {

namespace {
bool continuation(char byte)
{
  // UTF-8 continuation bytes have the form 10xxxxxx; every other byte begins a character.
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The byte where each character starts, then the text's size.
std::vector<size_t> characterStarts(std::string_view text)
{
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if (!continuation(text[i]))
      starts.push_back(i);
  starts.push_back(text.size());
  return starts;
}

bool blank(uint32_t c)
{
  return c == ' ' || c == '\t' || c == '\n';
}

uint32_t decode(std::string_view text, size_t at)
{
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte gives the count of continuation bytes and keeps its low bits under 0x3F >>
  // extra. "é" is C3 A9, so extra is 1 and c goes from 0x03 to (0x03 << 6) | 0x29 = 0xE9.
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  uint32_t c = extra == 0 ? lead : lead & (0x3Fu >> extra);
  for (int i = 1; i <= extra && at + size_t(i) < text.size(); ++i)
    c = (c << 6) | (static_cast<unsigned char>(text[at + size_t(i)]) & 0x3Fu);
  return c;
}
} // namespace

int32_t characterCount(std::string_view text)
{
  return int32_t(std::count_if(text.begin(), text.end(), [](char byte) { return !continuation(byte); }));
}

std::string characterRange(std::string_view text, int32_t start, int32_t end)
{
  const std::vector<size_t> starts = characterStarts(text);
  const auto count = int32_t(starts.size() - 1);
  if (end < 0 || end > count)
    end = count;
  // Example: "héllo" has starts {0, 1, 3, 4, 5, 6}, so characters [1, 3) are bytes 1 to 4, "él". A
  // start past end is clamped down to it, giving an empty string.
  start = std::clamp(start, 0, end);
  return std::string(text.substr(starts[size_t(start)], starts[size_t(end)] - starts[size_t(start)]));
}

uint32_t characterAt(std::string_view text, int32_t offset)
{
  const std::vector<size_t> starts = characterStarts(text);
  if (offset < 0 || offset >= int32_t(starts.size() - 1))
    return 0;
  return decode(text, starts[size_t(offset)]);
}

tTextRange pieceAt(std::string_view text, int32_t offset, eTextPiece piece)
{
  const std::vector<size_t> starts = characterStarts(text);
  const auto count = int32_t(starts.size() - 1);
  if (offset < 0 || offset >= count)
    return {count, count};
  const auto at = [&](int32_t i) { return decode(text, starts[size_t(i)]); };
  switch (piece) {
  case eTextPiece::eCharacter: return {offset, offset + 1};
  case eTextPiece::eAll: return {0, count};
  case eTextPiece::eLine: {
    int32_t start = offset;
    while (start > 0 && at(start - 1) != '\n')
      --start;
    int32_t end = offset;
    while (end < count && at(end) != '\n')
      ++end;
    // In "ab\ncd", offset 2 (the line feed itself) gives {0, 3} and offset 4 gives {3, 5}. The
    // last line has no feed to include, hence the min.
    return {start, std::min(end + 1, count)};
  }
  case eTextPiece::eWord: {
    // A word starts after a blank; blanks belong to the word before them.
    int32_t start = offset;
    // Blanks under the offset first step back into the word before them. In "ab  cd", offset 3
    // goes back to 1, then to 0, giving {0, 4}.
    while (start > 0 && blank(at(start)))
      --start;
    while (start > 0 && !blank(at(start - 1)))
      --start;
    int32_t end = start;
    while (end < count && !blank(at(end)))
      ++end;
    while (end < count && blank(at(end)))
      ++end;
    return {start, end};
  }
  }
  return {count, count};
}

tTextRange pieceBefore(std::string_view text, int32_t offset, eTextPiece piece)
{
  // An offset before the text has nothing before it; the piece "at" it is the empty one at the
  // end, and the piece before that would be the text's last.
  if (offset < 0)
    return {0, 0};
  // Offsets past the text get the empty piece at the end, so the piece before is the last one.
  const tTextRange current = pieceAt(text, offset, piece);
  if (current.start == 0)
    return {0, 0};
  return pieceAt(text, current.start - 1, piece);
}

tTextRange pieceAfter(std::string_view text, int32_t offset, eTextPiece piece)
{
  const tTextRange current = pieceAt(text, offset, piece);
  // When the current piece reaches the end, pieceAt at count gives the empty range {count, count}.
  return pieceAt(text, current.end, piece);
}

eTextPiece pieceOfBoundary(uint32_t boundary)
{
  switch (boundary) {
  case 0: return eTextPiece::eCharacter;
  case 1:
  case 2: return eTextPiece::eWord;
  case 5:
  case 6: return eTextPiece::eLine;
  default: return eTextPiece::eAll;
  }
}

eTextPiece pieceOfGranularity(uint32_t granularity)
{
  switch (granularity) {
  case 0: return eTextPiece::eCharacter;
  case 1: return eTextPiece::eWord;
  case 3:
  case 4: return eTextPiece::eLine;
  default: return eTextPiece::eAll;
  }
}

std::optional<tTextAnswer> textAroundOffset(std::string_view text, std::string_view member, int32_t offset,
                                            uint32_t kind)
{
  tTextRange range;
  if (member == "GetTextAtOffset")
    range = pieceAt(text, offset, pieceOfBoundary(kind));
  else if (member == "GetTextBeforeOffset")
    range = pieceBefore(text, offset, pieceOfBoundary(kind));
  else if (member == "GetTextAfterOffset")
    range = pieceAfter(text, offset, pieceOfBoundary(kind));
  else if (member == "GetStringAtOffset")
    range = pieceAt(text, offset, pieceOfGranularity(kind));
  else
    return std::nullopt;
  return tTextAnswer{characterRange(text, range.start, range.end), range};
}

} // namespace Kelo::Trellis::DETAIL
