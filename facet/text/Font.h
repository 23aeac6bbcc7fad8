#pragma once
// A TrueType face at a size, measured and drawn in UTF-8. A font keeps one render cache per
// picture scale it has been used at; setScale picks the one in use. A font without a face (its
// data missing or unreadable) measures everything as 0 and draws nothing.
//
// Text operations work on the first line of a text (up to a line feed) unless said otherwise.

#include "facet/geometry/Rect.h"
#include "facet/text/FTRenderCache.h"
#include "facet/text/FontDescription.h"
#include "facet/text/FontManager.h"
#include "facet/text/TextShortener.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Kelo::Orbis {
class Stream;
}

namespace Kelo::Facet {

class Picture;

class Font {
public:
  // Alignment flags of horizontalOffset and drawText.
  enum eAlignment : uint32_t { eAlignRight = 0x1, eAlignBottom = 0x10, eAlignTop = 0x100, eAlignLeft = 0x1000 };
  // Modes of bytesThatFit for the code point that crosses the width.
  enum eFitMode : int { eFitNearest = 0, eFitExclude = 1, eFitInclude = 2 };

  using tGlyph = DETAIL::FTRenderCache::tGlyph;

  // The executable's "TTFd" resource numbered `resourceId` (or named `name` when the id is 0).
  static std::shared_ptr<Font> createFromResource(const FontDescription& description);
  // The whole stream, from its start.
  static std::shared_ptr<Font> createFromStream(Orbis::Stream& stream, const FontDescription& description);

  explicit Font(const FontDescription& description);

  void setScale(float scale);
  float scale() const { return m_scale; }
  bool hasFace() const { return current() != nullptr; }

  int32_t lineHeight() const;
  int32_t ascent() const;
  bool underline() const { return m_underline; }
  bool hinting() const { return m_hinting; }
  uint32_t size() const { return m_size; }

  const tGlyph* glyph(uint32_t codePoint) const;
  int32_t advanceOf(uint32_t codePoint) const;
  // Sum of the advances of the first line; with a byte limit that is not negative, only of the
  // code points that start before it.
  int32_t measureLine(std::string_view text, int64_t byteLimit = -1) const;
  // The widest line.
  int32_t measureText(std::string_view text) const;
  int32_t horizontalOffset(std::string_view text, uint32_t flags, int32_t availableWidth) const;
  size_t bytesThatFit(std::string_view text, int32_t width, int mode) const;

  // Lays the text out in the rectangle (alignment flags above) and draws it, clipped to the
  // rectangle. Lines after the first move down by lineHeight + extraSpacing.
  void drawText(Picture& picture, const Rect& rect, std::string_view text, uint32_t colour, uint32_t flags,
                int32_t extraSpacing) const;

  // The text as the shortener makes it fit the width; an empty shortener is the method "none".
  std::string shorten(std::string_view text, int32_t width, const TextShortener& method) const;

private:
  void initialise(DETAIL::FTRenderCache::FontData data);
  FontManager::FaceKey faceKey() const;
  DETAIL::FTRenderCache* current() const;
  void drawGlyph(Picture& picture, const tGlyph& glyph, int32_t x, int32_t y, uint32_t colour) const;

  FontManager* m_manager;
  std::map<float, std::shared_ptr<DETAIL::FTRenderCache>> m_caches;
  uint32_t m_resourceId;
  std::string m_name;
  uint32_t m_size;
  float m_scale = 1.0f;
  bool m_underline;
  bool m_hinting;
};

} // namespace Kelo::Facet
