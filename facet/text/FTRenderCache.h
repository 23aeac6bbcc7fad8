#pragma once
// One FreeType face at one pixel size and hinting mode, with its line metrics and the coverage
// bitmaps of the glyphs rendered so far. Shared by every font that asks for the same face,
// size and hinting.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace Kelo::Facet::DETAIL {

// The FreeType library, made on first use. Render caches hold it, so it is released only after
// the last face.
std::shared_ptr<FT_LibraryRec_> freeTypeLibrary();

class FTRenderCache {
public:
  struct tGlyph {
    int32_t advance = 0; // 26.6 fixed point
    int32_t top = 0;     // bitmap top above the baseline
    int32_t left = 0;    // bitmap left of the pen
    uint32_t width = 0;
    uint32_t rows = 0;
    uint32_t pitch = 0;
    std::vector<uint8_t> bitmap; // 8-bit coverage, rows × pitch

    int32_t advancePixels() const;
  };

  using FontData = std::shared_ptr<const std::vector<uint8_t>>;

  // Opens face 0 of the font data at the pixel size; null when FreeType refuses.
  static std::shared_ptr<FTRenderCache> create(FontData data, uint32_t pixelSize, bool hinting);

  ~FTRenderCache();
  FTRenderCache(const FTRenderCache&) = delete;
  FTRenderCache& operator=(const FTRenderCache&) = delete;

  // The glyph of a code point, rendered on first use. A character the face lacks gives the
  // glyph of "?"; null when "?" is missing too.
  const tGlyph* glyph(uint32_t codePoint);

  uint32_t pixelSize() const { return m_pixelSize; }
  bool hinting() const { return m_hinting; }
  int32_t lineHeight() const { return m_lineHeight; }
  int32_t ascent() const { return m_ascent; }
  int32_t underlinePosition() const { return m_underlinePosition; }
  int32_t underlineThickness() const { return m_underlineThickness; }

private:
  FTRenderCache(std::shared_ptr<FT_LibraryRec_> library, FontData data, FT_FaceRec_* face, uint32_t pixelSize,
                bool hinting);
  const tGlyph* render(uint32_t codePoint);

  std::shared_ptr<FT_LibraryRec_> m_library;
  FontData m_data; // FreeType reads the face from it for as long as the face lives
  FT_FaceRec_* m_face;
  uint32_t m_pixelSize;
  bool m_hinting;
  int32_t m_lineHeight = 0;
  int32_t m_ascent = 0;
  int32_t m_underlinePosition = 0;
  int32_t m_underlineThickness = 0;
  std::unordered_map<uint32_t, tGlyph> m_glyphs;
};

} // namespace Kelo::Facet::DETAIL
