#pragma once
// Text offsets as AT-SPI counts them (characters, not bytes) over the UTF-8 texts of labels, and
// the pieces of text its boundary types ask for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kelo::Trellis::DETAIL {

// What a piece of text reaches to.
enum class eTextPiece : int32_t { eCharacter, eWord, eLine, eAll };

struct tTextRange {
  int32_t start = 0;
  int32_t end = 0;
  bool operator==(const tTextRange&) const = default;
};

int32_t characterCount(std::string_view text);
// The characters [start, end) (end −1 or past the text: to its end), as UTF-8.
std::string characterRange(std::string_view text, int32_t start, int32_t end);
// The code point of character `offset`; 0 outside the text.
uint32_t characterAt(std::string_view text, int32_t offset);

// The piece that holds character `offset`: a character; a word with the blanks after it; a line
// with its line feed; the whole text. An empty range at the end for offsets past the text.
tTextRange pieceAt(std::string_view text, int32_t offset, eTextPiece piece);
// The piece before the one at `offset`, and the one after it. Where there is none, an empty
// range: at the text's start before its first piece or a negative offset, at its end otherwise.
tTextRange pieceBefore(std::string_view text, int32_t offset, eTextPiece piece);
tTextRange pieceAfter(std::string_view text, int32_t offset, eTextPiece piece);

// AT-SPI's boundary types (character, word start and end, sentence start and end, line start
// and end) and granularities (character, word, sentence, line, paragraph) as pieces. Sentences
// and paragraphs of a label are taken as the whole text and as lines.
eTextPiece pieceOfBoundary(uint32_t boundary);
eTextPiece pieceOfGranularity(uint32_t granularity);

struct tTextAnswer {
  std::string text;
  tTextRange range;
  bool operator==(const tTextAnswer&) const = default;
};

// The answer to one of the Text interface's calls about the piece around an offset:
// "GetTextAtOffset", "GetTextBeforeOffset" and "GetTextAfterOffset" with a boundary type as
// `kind`, "GetStringAtOffset" with a granularity. Nothing for other members.
std::optional<tTextAnswer> textAroundOffset(std::string_view text, std::string_view member, int32_t offset,
                                            uint32_t kind);

} // namespace Kelo::Trellis::DETAIL
