/*
 * Renders the glyphs of one in-memory font face at one pixel size through FreeType and caches them
 * by code point. create opens the face on the process-wide library and rejects faces without
 * design units or without a Unicode charmap. The constructor derives the ascent, underline and
 * line height from the face's design metrics. glyph serves a glyph from the map, renders it on a
 * miss and falls back to '?'. Each cache holds references to the library and to the font bytes
 * that the memory face reads from, and frees the face when destroyed.
 */
#include "facet/text/FTRenderCache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>

namespace Kelo::Facet::DETAIL {

std::shared_ptr<FT_LibraryRec_> freeTypeLibrary()
{
  // Made once per process; the static's reference goes at exit, and faces still open then keep
  // the library alive until they close.
  static const std::shared_ptr<FT_LibraryRec_> library = []() -> std::shared_ptr<FT_LibraryRec_> {
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0)
      return nullptr;
    // A failed init is kept too, so every later call returns null.
    return {raw, [](FT_Library l) { FT_Done_FreeType(l); }};
  }();
  return library;
}

int32_t FTRenderCache::tGlyph::advancePixels() const
{
  // advance is in 1/64 pixel: 640 gives 10, and 608 (9.5) rounds to 10.
  return static_cast<int32_t>(std::rint(advance / 64.0));
}

namespace {
long roundScaled(uint32_t pixelSize, long value, long unitsPerEM)
{
  // Converts design units to pixels with rounding: size 16, value 1638 and 2048 units per em give
  // 12.8, so 13.
  return std::lround(static_cast<double>(pixelSize) * static_cast<double>(value) / static_cast<double>(unitsPerEM));
}
} // namespace

std::shared_ptr<FTRenderCache> FTRenderCache::create(FontData data, uint32_t pixelSize, bool hinting)
{
  auto library = freeTypeLibrary();
  if (!library || !data || data->empty() || pixelSize == 0)
    return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library.get(), data->data(), static_cast<FT_Long>(data->size()), 0, &face) != 0)
    return nullptr;
  // Bitmap-only faces have no design units to scale the metrics by.
  if (face->units_per_EM == 0 || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, pixelSize) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return std::shared_ptr<FTRenderCache>(
      new FTRenderCache(std::move(library), std::move(data), face, pixelSize, hinting));
}

FTRenderCache::FTRenderCache(std::shared_ptr<FT_LibraryRec_> library, FontData data, FT_FaceRec_* face,
                             uint32_t pixelSize, bool hinting)
    : m_library(std::move(library)), m_data(std::move(data)), m_face(face), m_pixelSize(pixelSize), m_hinting(hinting)
{
  const long unitsPerEM = face->units_per_EM;
  m_ascent = static_cast<int32_t>(roundScaled(pixelSize, face->bbox.yMax, unitsPerEM));
  m_underlinePosition = static_cast<int32_t>(roundScaled(pixelSize, face->underline_position, unitsPerEM));
  // Rounding up makes any nonzero thickness at least one pixel.
  m_underlineThickness = static_cast<int32_t>(
      std::ceil(static_cast<double>(pixelSize) * face->underline_thickness / static_cast<double>(unitsPerEM)));
  m_lineHeight = static_cast<int32_t>(roundScaled(pixelSize, face->bbox.yMax - face->bbox.yMin, unitsPerEM));
  // When the distance from the ascent down to the underline position reaches the line height, the
  // line grows by one pixel.
  if (m_ascent - m_underlinePosition >= m_lineHeight)
    m_lineHeight += 1;
  m_glyphs.rehash(8);
  m_glyphs.max_load_factor(1.0f);
}

FTRenderCache::~FTRenderCache()
{
  FT_Done_Face(m_face);
}

// Misses that fail to render are not stored, so they are retried on every call. The fallback
// recurses at most once, and null means that '?' itself cannot be drawn.
const FTRenderCache::tGlyph* FTRenderCache::glyph(uint32_t codePoint)
{
  const auto found = m_glyphs.find(codePoint);
  if (found != m_glyphs.end())
    return &found->second;
  if (const tGlyph* rendered = render(codePoint))
    return rendered;
  if (codePoint == '?')
    return nullptr;
  return glyph('?');
}

const FTRenderCache::tGlyph* FTRenderCache::render(uint32_t codePoint)
{
  // A character the face lacks maps to glyph 0, which would load fine; it counts as a failure.
  if (FT_Get_Char_Index(m_face, codePoint) == 0)
    return nullptr;
  const FT_Int32 flags = FT_LOAD_RENDER | (m_hinting ? FT_LOAD_NO_AUTOHINT : FT_LOAD_NO_HINTING);
  if (FT_Load_Char(m_face, codePoint, flags) != 0)
    return nullptr;
  const FT_GlyphSlot slot = m_face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  // Only 8-bit grey bitmaps are kept; an empty bitmap, such as that of a space, passes whatever
  // its mode.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.width != 0)
    return nullptr;
  tGlyph entry;
  entry.advance = static_cast<int32_t>(slot->advance.x);
  entry.top = slot->bitmap_top;
  entry.left = slot->bitmap_left;
  entry.width = bitmap.width;
  entry.rows = bitmap.rows;
  // Rows are stored packed, width bytes apart, and copied one by one because FreeType's pitch may
  // differ from the width.
  entry.pitch = bitmap.width;
  entry.bitmap.resize(size_t{entry.rows} * entry.pitch);
  for (uint32_t r = 0; r < entry.rows; ++r)
    std::memcpy(entry.bitmap.data() + size_t{r} * entry.pitch, bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch,
                entry.width);
  // The returned pointer stays valid as the map grows, since rehashing an unordered_map does not
  // move its elements.
  return &m_glyphs.emplace(codePoint, std::move(entry)).first->second;
}

} // namespace Kelo::Facet::DETAIL
