/*
 * Loads TrueType data from a program resource or a stream, stores it in a font manager, and
 * answers metrics, glyphs and widths from the render cache of the current scale. Creation asks the
 * manager first, so a face key that already has data is not read again. initialise then fetches
 * the cache for scale 1 at the description's size. setScale adds one cache per exact float scale,
 * and current() returns the one for m_scale, which is null when the face could not be had.
 * Measuring walks UTF-8 code points up to the first line feed and sums advanceOf, which is 0 where
 * there is no glyph.
 */
#include "facet/text/Font.h"

#include "orbis/ResourceStream.h"
#include "orbis/Resources.h"
#include "orbis/Stream.h"
#include "orbis/Utf.h"

#include <algorithm>
#include <cmath>

namespace Kelo::Facet {

namespace {

constexpr char kFontResourceType[] = "TTFd";

// The whole storage: seek to the end for the length, back to the start, read exactly that.
DETAIL::FTRenderCache::FontData readWhole(Orbis::IStorage* storage)
{
  // A null or closed storage gives no data, so the font stays without a face unless the manager
  // already has one for its key.
  if (storage == nullptr || !storage->isOpen())
    return nullptr;
  storage->seek(0, Orbis::IStorage::eFromEnd);
  const int64_t length = storage->tell();
  storage->seek(0, Orbis::IStorage::eBegin);
  // A length of 0 or less gives no data.
  if (length <= 0)
    return nullptr;
  auto data = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(length));
  // A short read gives null rather than a truncated face.
  if (storage->read(data->data(), data->size()) != data->size())
    return nullptr;
  return data;
}

} // namespace

std::shared_ptr<Font> Font::createFromResource(const FontDescription& description)
{
  auto font = std::make_shared<Font>(description);
  // The stored data serves this font too, so null is passed and nothing is opened.
  if (font->m_manager->hasFace(font->faceKey())) {
    font->initialise(nullptr);
    return font;
  }
  Orbis::ResourceStream stream;
  // Resource id 0 means a lookup by name, the same rule faceKey uses, so both reach the same
  // manager entry.
  const bool opened = description.resourceId != 0
                          ? stream.open(Orbis::programModule(), description.resourceId, kFontResourceType)
                          : stream.open(Orbis::programModule(), description.name, kFontResourceType);
  font->initialise(opened ? readWhole(stream.storage()) : nullptr);
  return font;
}

std::shared_ptr<Font> Font::createFromStream(Orbis::Stream& stream, const FontDescription& description)
{
  auto font = std::make_shared<Font>(description);
  // The manager keeps the first data of a face and ignores any later copy, so a face it has is
  // not read again: every font of a style sheet names the same file.
  font->initialise(font->m_manager->hasFace(font->faceKey()) ? nullptr : readWhole(stream.storage()));
  return font;
}

Font::Font(const FontDescription& description)
    : m_manager(description.manager != nullptr ? description.manager : &FontManager::defaultManager()),
      m_resourceId(description.resourceId), m_name(description.name), m_size(description.size),
      m_underline((description.styleFlags & FontDescription::eUnderline) != 0),
      m_hinting((description.styleFlags & FontDescription::eHinting) != 0)
{
}

FontManager::FaceKey Font::faceKey() const
{
  // A nonzero id wins over the name.
  if (m_resourceId != 0)
    return m_resourceId;
  return m_name;
}

void Font::initialise(DETAIL::FTRenderCache::FontData data)
{
  // The manager ignores the data when the key already has some. A null result is still stored at
  // scale 1, so current() finds it and hasFace() reports false.
  m_caches[1.0f] = m_manager->renderCache(faceKey(), m_size, m_hinting, std::move(data));
}

void Font::setScale(float scale)
{
  // Exact float comparison; the same scale changes nothing.
  if (scale == m_scale)
    return;
  m_scale = scale;
  // A scale tried before keeps its entry, even a null one, so a size FreeType refused is not asked
  // for again.
  if (m_caches.count(scale) == 0) {
    // For example, size 13 at scale 1.5 gives 19.5, and lround rounds that half away from zero to
    // 20.
    const auto pixelSize = static_cast<uint32_t>(std::lround(static_cast<double>(m_size) * scale));
    // No data is passed, so this only yields a cache when the face key already holds data.
    m_caches[scale] = m_manager->renderCache(faceKey(), pixelSize, m_hinting);
  }
}

DETAIL::FTRenderCache* Font::current() const
{
  const auto found = m_caches.find(m_scale);
  return found != m_caches.end() ? found->second.get() : nullptr;
}

int32_t Font::lineHeight() const
{
  const auto* cache = current();
  return cache != nullptr ? cache->lineHeight() : 0;
}

int32_t Font::ascent() const
{
  const auto* cache = current();
  return cache != nullptr ? cache->ascent() : 0;
}

const Font::tGlyph* Font::glyph(uint32_t codePoint) const
{
  auto* cache = current();
  return cache != nullptr ? cache->glyph(codePoint) : nullptr;
}

int32_t Font::advanceOf(uint32_t codePoint) const
{
  const tGlyph* entry = glyph(codePoint);
  return entry != nullptr ? entry->advancePixels() : 0;
}

int32_t Font::measureLine(std::string_view text, int64_t byteLimit) const
{
  int32_t width = 0;
  size_t position = 0;
  // The limit is tested before decoding, so a code point that starts before the limit counts in
  // full. With "é" (two bytes) and a limit of 1, its whole advance is added.
  while (position < text.size() && (byteLimit < 0 || static_cast<int64_t>(position) < byteLimit)) {
    const uint32_t codePoint = Orbis::decodeUtf8(text, position);
    if (codePoint == '\n')
      break;
    width += advanceOf(codePoint);
  }
  return width;
}

int32_t Font::measureText(std::string_view text) const
{
  int32_t widest = 0;
  while (true) {
    // Each pass measures up to the next feed and then drops the text through it. A trailing feed
    // adds a last empty line of width 0.
    widest = std::max(widest, measureLine(text));
    const size_t feed = text.find('\n');
    if (feed == std::string_view::npos)
      return widest;
    text.remove_prefix(feed + 1);
  }
}

int32_t Font::horizontalOffset(std::string_view text, uint32_t flags, int32_t availableWidth) const
{
  // Left wins over right when both flags are set; with neither flag the line is centred.
  if ((flags & eAlignLeft) != 0)
    return 0;
  // Only summed while below the available width: a longer line is not aligned at all.
  int32_t width = 0;
  size_t position = 0;
  while (position < text.size() && width < availableWidth) {
    const uint32_t codePoint = Orbis::decodeUtf8(text, position);
    if (codePoint == '\n')
      break;
    width += advanceOf(codePoint);
  }
  if (width >= availableWidth)
    return 0;
  if ((flags & eAlignRight) != 0)
    return availableWidth - width;
  // Centring rounds up. Available 101 and width 50 give (101 − 50 + 1) / 2 = 26.
  return (availableWidth - width + 1) / 2;
}

size_t Font::bytesThatFit(std::string_view text, int32_t width, int mode) const
{
  // A width of 0 or less fits nothing.
  if (width < 1)
    return 0;
  int32_t sum = 0;
  size_t fitting = 0;
  size_t position = 0;
  while (position < text.size()) {
    const uint32_t codePoint = Orbis::decodeUtf8(text, position);
    if (codePoint == '\n')
      break;
    const int32_t after = sum + advanceOf(codePoint);
    if (after <= width) {
      sum = after;
      // position is already past the code point, so fitting includes its bytes.
      fitting = position;
      continue;
    }
    // Nearest keeps the crossing code point only when it overshoots by less than the gap it fills.
    // Width 10, sum 7, advance 5: overshoot 2 < gap 3, so it is kept; a tie is dropped. Any other
    // mode excludes it.
    const bool include = mode == eFitInclude || (mode == eFitNearest && after - width < width - sum);
    if (include)
      fitting = position;
    break;
  }
  return fitting;
}

std::string Font::shorten(std::string_view text, int32_t width, const TextShortener& method) const
{
  if (!method)
    return std::string(text);
  // Both callbacks capture this, so they measure with the current scale of this font. The byte
  // count becomes measureLine's byte limit.
  const tTextMeasures measures{
      [this](std::string_view t) { return measureText(t); },
      [this](std::string_view t, size_t bytes) { return measureLine(t, static_cast<int64_t>(bytes)); }};
  return method(text, width, measures);
}

} // namespace Kelo::Facet
