// The software rendering core against pixman doing the same work on the same data: fills,
// "over" composition, nine-slice, resizing, glyphs and PNG decoding, on a 628 × 336 and a
// 1920 × 1080 target; glyphs also against cairo_show_glyphs. After the runs, each of our
// benchmarks is printed beside its counterparts with the speed ratio, their CPU time over ours
// (above 1: we are faster); CPU time, because the machines this runs on are often shared. With
// repetitions, the medians are compared.
//
// --fixed_iterations=N runs every benchmark exactly N times, for counting instructions of the
// work alone on a busy machine, e.g.
//   valgrind --tool=callgrind --toggle-collect='Kelo::Facet::Picture::fillRect*' facet_bench
//     --fixed_iterations=20 --benchmark_filter='^translucentFill/628x336/kelo'
// (our other work functions: Picture::drawPictureWith, Picture::scaled, Font::drawText; pixman's:
// pixman_image_fill_rectangles, pixman_image_composite32; cairo's: cairo_show_glyphs), then
// divide the collected count by N.
//
// pixman works on premultiplied pixels and we on straight alpha, so the arithmetic differs;
// the amount of memory touched and the kind of work are the same.
#include "facet/picture/Picture.h"
#include "facet/text/Font.h"
#include "facet/text/FontManager.h"
#include "orbis/MemoryStorage.h"
#include "orbis/Stream.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pixman.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace Kelo;
using namespace Kelo::Facet;

namespace {

struct tSize {
  uint32_t width, height;
};
// Every benchmark is registered once per size, with the size in its name.
constexpr tSize kSizes[] = {{628, 336}, {1920, 1080}};

// Our font and the FreeType face in the cairo benchmark both load this file, so every glyph
// benchmark draws the same face.
constexpr char kFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kText[] = "Firmware 1.8.7 is ready to install on your Vantor controller.";

// Fills a picture with pseudo-random pixels from a fixed seed; each ours/pixman pair passes the
// same seed, so both sides work on identical data.
std::shared_ptr<Picture> noisePicture(uint32_t width, uint32_t height, bool translucent, uint32_t seed)
{
  auto picture = std::make_shared<Picture>();
  picture->allocate(width, height);
  std::mt19937 random(seed);
  for (size_t i = 0; i < size_t{width} * height; ++i) {
    uint32_t p = random();
    // Without translucency the top byte, alpha in this layout, is forced to 0xFF so every pixel is
    // opaque.
    picture->pixels()[i] = translucent ? p : (p | 0xFF000000u);
  }
  picture->setHasAlpha(translucent);
  return picture;
}

// A pixman image over the picture's own pixels (a8r8g8b8 has the same layout).
struct PixmanImage {
  // Wraps the picture's own pixel buffer rather than copying it, with a stride of width × 4 bytes,
  // so the picture must outlive this object; copying is deleted so the image is unreferenced
  // exactly once.
  pixman_image_t* image;
  explicit PixmanImage(Picture& picture, pixman_format_code_t format = PIXMAN_a8r8g8b8)
      : image(pixman_image_create_bits(format, static_cast<int>(picture.width()), static_cast<int>(picture.height()),
                                       picture.pixels(), static_cast<int>(picture.width() * 4)))
  {
  }
  ~PixmanImage() { pixman_image_unref(image); }
  PixmanImage(const PixmanImage&) = delete;
  PixmanImage& operator=(const PixmanImage&) = delete;
};

void setPixelCounter(benchmark::State& state, const tSize& size)
{
  // Items are pixels of the whole target per iteration; for 628 × 336 that is 211,008 each.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * size.width * size.height);
}

// --- fills -----------------------------------------------------------------------------------

void BM_Fill_Kelo(benchmark::State& state, tSize size, uint32_t colour)
{
  auto target = noisePicture(size.width, size.height, false, 1);
  for (auto _ : state) {
    target->fillRect(1, 1, static_cast<int32_t>(size.width) - 2, static_cast<int32_t>(size.height) - 2, colour);
    // Keeps the written pixels observable so the compiler cannot drop the loop body as dead work.
    benchmark::DoNotOptimize(target->pixels());
  }
  setPixelCounter(state, size);
}

void BM_Fill_Pixman(benchmark::State& state, tSize size, uint32_t colour)
{
  auto target = noisePicture(size.width, size.height, false, 1);
  PixmanImage image(*target);
  // pixman wants premultiplied 16-bit colour channels.
  const uint32_t a = colour >> 24;
  // Each channel is premultiplied by alpha, then widened from 8 to 16 bits by × 257; for
  // 0x80336699, red 0x33 gives 51 × 128 / 255 = 25, then 6425, and alpha is 128 × 257 = 32896.
  auto channel = [&](int shift) { return static_cast<uint16_t>(((colour >> shift) & 0xFF) * a / 255 * 257); };
  const pixman_color_t pixmanColour{channel(16), channel(8), channel(0), static_cast<uint16_t>(a * 257)};
  const pixman_rectangle16_t rect{1, 1, static_cast<uint16_t>(size.width - 2), static_cast<uint16_t>(size.height - 2)};
  // An opaque fill replaces pixels outright, so SRC gives the same result as OVER for it; a
  // translucent colour needs OVER.
  const pixman_op_t op = a == 255 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
  for (auto _ : state) {
    pixman_image_fill_rectangles(op, image.image, &pixmanColour, 1, &rect);
    benchmark::DoNotOptimize(target->pixels());
  }
  setPixelCounter(state, size);
}

// --- over composition of a whole picture -----------------------------------------------------

void BM_Over_Kelo(benchmark::State& state, tSize size)
{
  auto target = noisePicture(size.width, size.height, false, 2);
  // The target is opaque and the source translucent; the target is not reset, so each iteration
  // composes onto the previous result.
  auto source = noisePicture(size.width, size.height, true, 3);
  const Rect all{0, 0, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height)};
  for (auto _ : state) {
    target->drawPicture(all, *source, 0, nullptr);
    benchmark::DoNotOptimize(target->pixels());
  }
  setPixelCounter(state, size);
}

void BM_Over_Pixman(benchmark::State& state, tSize size)
{
  auto target = noisePicture(size.width, size.height, false, 2);
  auto source = noisePicture(size.width, size.height, true, 3);
  PixmanImage destination(*target);
  PixmanImage from(*source);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, from.image, nullptr, destination.image, 0, 0, 0, 0, 0, 0,
                             static_cast<int32_t>(size.width), static_cast<int32_t>(size.height));
    benchmark::DoNotOptimize(target->pixels());
  }
  setPixelCounter(state, size);
}

// --- nine-slice: a 24 × 24 skin with borders of 8 stretched over the whole target -----------

std::shared_ptr<Picture> skin()
{
  // The skin is 24 × 24 with every border fixed at 8, leaving an 8 × 8 centre to stretch.
  auto picture = noisePicture(24, 24, true, 4);
  picture->setFixedVertical(true);
  picture->setFixedHorizontal(true);
  picture->setFixedTop(8);
  picture->setFixedBottom(8);
  picture->setFixedLeft(8);
  picture->setFixedRight(8);
  return picture;
}

void BM_NineSlice_Kelo(benchmark::State& state, tSize size)
{
  auto target = noisePicture(size.width, size.height, false, 5);
  auto source = skin();
  const Rect all{0, 0, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height)};
  for (auto _ : state) {
    target->drawPicture(all, *source, 0, nullptr);
    benchmark::DoNotOptimize(target->pixels());
  }
  setPixelCounter(state, size);
}

// The same nine areas with pixman: corners composed once, edges and centre as repeating
// sub-images (pixman's NORMAL repeat tiles them).
void BM_NineSlice_Pixman(benchmark::State& state, tSize size)
{
  auto target = noisePicture(size.width, size.height, false, 5);
  auto source = skin();
  PixmanImage destination(*target);
  const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
  // sx holds the skin's column and row edges, dx and dy the target's; for 628 × 336, dx is {0, 8,
  // 620, 628} and dy is {0, 8, 328, 336}.
  const int sx[4] = {0, 8, 16, 24}, dx[4] = {0, 8, w - 8, w}, dy[4] = {0, 8, h - 8, h};
  struct tArea {
    pixman_image_t* image;
    int x, y, width, height;
  };
  std::vector<tArea> areas;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      pixman_image_t* sub =
          pixman_image_create_bits(PIXMAN_a8r8g8b8, 8, 8, source->pixels() + ptrdiff_t{sx[r]} * 24 + sx[c], 24 * 4);
      pixman_image_set_repeat(sub, PIXMAN_REPEAT_NORMAL);
      // Corner areas are 8 × 8 and draw once; with NORMAL repeat the edge and centre views tile to
      // fill their wider areas.
      areas.push_back({sub, dx[c], dy[r], dx[c + 1] - dx[c], dy[r + 1] - dy[r]});
    }
  for (auto _ : state) {
    for (const auto& area : areas)
      pixman_image_composite32(PIXMAN_OP_OVER, area.image, nullptr, destination.image, 0, 0, 0, 0, area.x, area.y,
                               area.width, area.height);
    benchmark::DoNotOptimize(target->pixels());
  }
  // The sub-images only point into the skin's pixels, so they are released here while the skin is
  // still alive.
  for (const auto& area : areas)
    pixman_image_unref(area.image);
  setPixelCounter(state, size);
}

// --- resizing: a target-sized picture from one at 2/3 of the size ----------------------------

void BM_Resize_Kelo(benchmark::State& state, tSize size, bool nearest)
{
  // The source is 2/3 of the target with integer division; for 628 × 336 it is 418 × 224, and
  // factor is 628 / 418 ≈ 1.5024.
  auto source = noisePicture(size.width * 2 / 3, size.height * 2 / 3, true, 6);
  const float factor = static_cast<float>(size.width) / static_cast<float>(source->width());
  for (auto _ : state) {
    auto scaled = source->scaled(factor, nearest);
    benchmark::DoNotOptimize(scaled->pixels());
  }
  setPixelCounter(state, size);
}

void BM_Resize_Pixman(benchmark::State& state, tSize size, bool nearest)
{
  auto source = noisePicture(size.width * 2 / 3, size.height * 2 / 3, true, 6);
  const float factor = static_cast<float>(size.width) / static_cast<float>(source->width());
  // Output size is the source size times factor, rounded; for 628 × 336 this gives 628 × 337, for
  // 1920 × 1080 exactly 1920 × 1080.
  const auto width = static_cast<uint32_t>(std::lround(source->width() * static_cast<double>(factor)));
  const auto height = static_cast<uint32_t>(std::lround(source->height() * static_cast<double>(factor)));
  PixmanImage from(*source);
  pixman_transform_t transform;
  // pixman maps destination coordinates to source coordinates, so the transform scales by 1 /
  // factor.
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(1.0 / factor), pixman_double_to_fixed(1.0 / factor));
  pixman_image_set_transform(from.image, &transform);
  pixman_image_set_filter(from.image, nearest ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // PAD repeat extends edge pixels, so filter samples past the border read the nearest edge pixel
  // instead of transparent ones.
  pixman_image_set_repeat(from.image, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    // Like ours, each resize makes a new picture.
    auto scaled = std::make_shared<Picture>();
    scaled->allocate(width, height);
    PixmanImage destination(*scaled);
    pixman_image_composite32(PIXMAN_OP_SRC, from.image, nullptr, destination.image, 0, 0, 0, 0, 0, 0,
                             static_cast<int32_t>(width), static_cast<int32_t>(height));
    benchmark::DoNotOptimize(scaled->pixels());
  }
  setPixelCounter(state, size);
}

// --- glyphs: the text line repeated down the target ------------------------------------------

std::shared_ptr<Font> benchFont()
{
  // The manager is made on first use and outlives every font created here.
  static FontManager manager;
  Orbis::FileStream stream;
  stream.open(kFontPath, Orbis::IStorage::eRead);
  FontDescription description;
  description.name = "bench";
  description.size = 14;
  description.manager = &manager;
  return Font::createFromStream(stream, description);
}

void BM_Glyphs_Kelo(benchmark::State& state, tSize size)
{
  auto target = noisePicture(size.width, size.height, false, 7);
  const auto font = benchFont();
  const int32_t lineHeight = font->lineHeight();
  int64_t glyphs = 0;
  for (auto _ : state) {
    // Lines are stacked while a whole line fits; with a line height of 17, a 336-pixel target
    // takes 19 lines, since a 20th would end at 340.
    for (int32_t y = 0; y + lineHeight <= static_cast<int32_t>(size.height); y += lineHeight) {
      font->drawText(*target, {0, y, static_cast<int32_t>(size.width), y + lineHeight}, kText, 0xFF102030,
                     Font::eAlignLeft | Font::eAlignTop, 0);
      // Every character of the line counts, spaces included, not the terminating zero.
      glyphs += static_cast<int64_t>(sizeof kText - 1);
    }
    benchmark::DoNotOptimize(target->pixels());
  }
  state.SetItemsProcessed(glyphs);
}

// The same glyph bitmaps (from our cache, padded to pixman's 4-byte rows) as a8 masks of a solid
// colour, at the same positions.
void BM_Glyphs_Pixman(benchmark::State& state, tSize size)
{
  auto target = noisePicture(size.width, size.height, false, 7);
  const auto font = benchFont();
  PixmanImage destination(*target);
  // Each 16-bit channel is the 8-bit value × 257 (0x10 × 257 = 0x1010), matching the 0xFF102030
  // our text is drawn in.
  const pixman_color_t colour{0x1010, 0x2020, 0x3030, 0xFFFF};
  pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
  struct tMask {
    pixman_image_t* image = nullptr;
    std::vector<uint32_t> bits;
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
  };
  std::map<char, tMask> masks;
  for (const char c : std::string(kText)) {
    // One mask per distinct character, built before timing.
    if (masks.count(c) != 0)
      continue;
    const auto* glyph = font->glyph(static_cast<uint8_t>(c));
    tMask& mask = masks[c];
    mask.left = glyph->left;
    mask.top = glyph->top;
    mask.width = static_cast<int>(glyph->width);
    mask.rows = static_cast<int>(glyph->rows);
    mask.advance = glyph->advancePixels();
    // pixman needs rows padded to a multiple of 4 bytes: a glyph 7 wide gets a stride of 8; the
    // buffer is stride × rows / 4 + 1 words, 21 for 10 rows.
    const int stride = (mask.width + 3) / 4 * 4;
    mask.bits.assign(static_cast<size_t>(stride * std::max(mask.rows, 1)) / 4 + 1, 0);
    auto* bytes = reinterpret_cast<uint8_t*>(mask.bits.data());
    for (int r = 0; r < mask.rows; ++r)
      for (int j = 0; j < mask.width; ++j)
        bytes[r * stride + j] = glyph->bitmap[static_cast<size_t>(r) * glyph->pitch + static_cast<size_t>(j)];
    // Glyphs with no width or no rows, such as a space, get no image and only advance the pen.
    if (mask.width > 0 && mask.rows > 0)
      mask.image = pixman_image_create_bits(PIXMAN_a8, mask.width, mask.rows, mask.bits.data(), stride);
  }
  const int32_t lineHeight = font->lineHeight();
  const int32_t ascent = font->ascent();
  int64_t glyphs = 0;
  for (auto _ : state) {
    for (int32_t y = 0; y + lineHeight <= static_cast<int32_t>(size.height); y += lineHeight) {
      int pen = 0;
      for (const char c : std::string(kText)) {
        // Every character of the text was inserted above, so this lookup never adds an entry
        // inside the timed loop.
        const tMask& mask = masks[c];
        if (mask.image != nullptr)
          pixman_image_composite32(PIXMAN_OP_OVER, solid, mask.image, destination.image, 0, 0, 0, 0, pen + mask.left,
                                   y + ascent - mask.top, mask.width, mask.rows);
        pen += mask.advance;
        ++glyphs;
      }
    }
    benchmark::DoNotOptimize(target->pixels());
  }
  for (auto& [c, mask] : masks)
    if (mask.image != nullptr)
      pixman_image_unref(mask.image);
  pixman_image_unref(solid);
  state.SetItemsProcessed(glyphs);
}

// cairo's own glyph path on the same face, size, colour and pen positions: one
// cairo_show_glyphs per line, its glyph cache warmed by the first iteration.
void BM_Glyphs_Cairo(benchmark::State& state, tSize size)
{
  auto target = noisePicture(size.width, size.height, false, 7);
  const auto font = benchFont();
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontPath, 0, &face) != 0) {
    state.SkipWithError("FreeType cannot open the font");
    return;
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(target->pixels()), CAIRO_FORMAT_ARGB32, static_cast<int>(size.width),
      static_cast<int>(size.height), static_cast<int>(size.width * 4));
  cairo_t* context = cairo_create(surface);
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_set_font_face(context, cairoFace);
  // Size, hinting and colour are taken from our font and its drawing colour so cairo rasterizes
  // comparable glyphs.
  cairo_set_font_size(context, font->size());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, font->hinting() ? CAIRO_HINT_STYLE_DEFAULT : CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(context, options);
  cairo_set_source_rgb(context, 0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0);

  const int32_t lineHeight = font->lineHeight();
  const int32_t ascent = font->ascent();
  std::vector<std::vector<cairo_glyph_t>> lines;
  // Glyph runs are built once outside the timed loop: index from the FreeType face, x from the pen
  // advanced by our font's advances, y on the same baseline as the other two glyph benchmarks.
  for (int32_t y = 0; y + lineHeight <= static_cast<int32_t>(size.height); y += lineHeight) {
    auto& line = lines.emplace_back();
    int pen = 0;
    for (const char c : std::string(kText)) {
      line.push_back({FT_Get_Char_Index(face, static_cast<FT_ULong>(static_cast<uint8_t>(c))), static_cast<double>(pen),
                      static_cast<double>(y + ascent)});
      pen += font->glyph(static_cast<uint8_t>(c))->advancePixels();
    }
  }
  int64_t glyphs = 0;
  for (auto _ : state) {
    for (const auto& line : lines) {
      cairo_show_glyphs(context, line.data(), static_cast<int>(line.size()));
      glyphs += static_cast<int64_t>(line.size());
    }
    // Flushing completes cairo's drawing into the shared pixel buffer before the pixels are marked
    // as used.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(target->pixels());
  }
  // cairo errors stay on the context once set, so one check after the loop covers every iteration.
  if (cairo_status(context) != CAIRO_STATUS_SUCCESS)
    state.SkipWithError(cairo_status_to_string(cairo_status(context)));
  cairo_font_options_destroy(options);
  cairo_destroy(context);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(cairoFace);
  // cairo may keep the face in its font cache; drop that before the face goes.
  cairo_debug_reset_static_data();
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  state.SetItemsProcessed(glyphs);
}

// --- PNG decoding ----------------------------------------------------------------------------

std::vector<uint8_t> encodedPng(tSize size)
{
  // A smooth picture, as user-interface art is, so that it compresses like real files.
  std::vector<uint32_t> pixels(size_t{size.width} * size.height);
  // For 628 × 336, pixel (314, 168) gets red 127, green 127 and blue (482 & 0x3F) = 34.
  for (uint32_t y = 0; y < size.height; ++y)
    for (uint32_t x = 0; x < size.width; ++x)
      pixels[size_t{y} * size.width + x] =
          0xFF000000u | (x * 255 / size.width) << 16 | (y * 255 / size.height) << 8 | ((x + y) & 0x3F);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = size.width;
  image.height = size.height;
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t bytes = 0;
  // The first call, with no buffer, only reports the size needed; the second writes into a buffer
  // of that size, and the resize keeps the bytes actually written.
  png_image_write_to_memory(&image, nullptr, &bytes, 0, pixels.data(), 0, nullptr);
  std::vector<uint8_t> out(bytes);
  png_image_write_to_memory(&image, out.data(), &bytes, 0, pixels.data(), 0, nullptr);
  out.resize(bytes);
  return out;
}

void BM_DecodePng_Kelo(benchmark::State& state, tSize size)
{
  const auto png = encodedPng(size);
  for (auto _ : state) {
    Orbis::MemoryStorage storage;
    // Storage and stream are rebuilt each iteration so every decode starts at the first byte.
    storage.attach(static_cast<const void*>(png.data()), png.size());
    Orbis::Stream stream(&storage);
    Picture picture;
    if (!picture.load(stream, true))
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(picture.pixels());
  }
  setPixelCounter(state, size);
}

// --- registration and the ratio table --------------------------------------------------------

std::string sizeName(const tSize& size)
{
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Zero means the library chooses iteration counts; set only by takeFixedIterations.
int64_t g_fixedIterations = 0;

template <class... TArgs> void add(const std::string& name, TArgs&&... args)
{
  auto* benchmark = benchmark::RegisterBenchmark(name.c_str(), std::forward<TArgs>(args)...);
  benchmark->Unit(benchmark::kMicrosecond);
  // Iterations is read at registration, so the option must be parsed before registerAll runs.
  if (g_fixedIterations > 0)
    benchmark->Iterations(g_fixedIterations);
}

// Takes --fixed_iterations=N out of the arguments before the library sees them.
void takeFixedIterations(int& argc, char** argv)
{
  // argv[0] is always kept and the other arguments are moved down over removed ones; with several
  // options the last wins, and a value atoll cannot read gives 0, leaving normal iteration counts.
  constexpr std::string_view kOption = "--fixed_iterations=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.substr(0, kOption.size()) == kOption)
      g_fixedIterations = std::atoll(argv[i] + kOption.size());
    else
      argv[kept++] = argv[i];
  }
  // For {prog, --fixed_iterations=20, --benchmark_filter=x}, argc becomes 2 and g_fixedIterations
  // 20.
  argc = kept;
}

void registerAll()
{
  for (const tSize& size : kSizes) {
    const std::string s = sizeName(size);
    // Names follow work/size/library, e.g. translucentFill/628x336/kelo; printRatios pairs rows by
    // swapping the last part.
    for (const auto& [name, colour] : {std::pair{"fill", 0xFF336699u}, std::pair{"translucentFill", 0x80336699u}}) {
      add(std::string(name) + "/" + s + "/kelo", BM_Fill_Kelo, size, colour);
      add(std::string(name) + "/" + s + "/pixman", BM_Fill_Pixman, size, colour);
    }
    add("over/" + s + "/kelo", BM_Over_Kelo, size);
    add("over/" + s + "/pixman", BM_Over_Pixman, size);
    add("nineSlice/" + s + "/kelo", BM_NineSlice_Kelo, size);
    add("nineSlice/" + s + "/pixman", BM_NineSlice_Pixman, size);
    for (const bool nearest : {true, false}) {
      const std::string name = nearest ? "resizeNearest/" : "resizeLinear/";
      add(name + s + "/kelo", BM_Resize_Kelo, size, nearest);
      add(name + s + "/pixman", BM_Resize_Pixman, size, nearest);
    }
    add("glyphs/" + s + "/kelo", BM_Glyphs_Kelo, size);
    add("glyphs/" + s + "/pixman", BM_Glyphs_Pixman, size);
    add("glyphs/" + s + "/cairo", BM_Glyphs_Cairo, size);
    // PNG decoding is measured for our code only, so its row in the ratio table shows dashes.
    add("decodePng/" + s + "/kelo", BM_DecodePng_Kelo, size);
  }
}

// Prints as usual and remembers each run's CPU time per iteration (the median when runs are
// repeated) for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred)
        continue;
      // The name as registered, without what the library appends (iterations, repetitions).
      const std::string& name = run.run_name.function_name;
      // A single run's time is kept unless a median for the same name has been recorded, which
      // then always takes precedence.
      if (run.run_type == Run::RT_Iteration && m_medians.count(name) == 0)
        m_times[name] = run.GetAdjustedCPUTime();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        m_times[name] = run.GetAdjustedCPUTime();
        m_medians.insert(name);
      }
    }
  }

  void printRatios() const
  {
    std::printf("\nCPU time per iteration; speed = their time / ours (above 1: we are faster)\n");
    std::printf("%-26s %11s %11s %7s %11s %7s\n", "work", "kelo", "pixman", "speed", "cairo", "speed");
    for (const auto& [name, time] : m_times) {
      // Only names ending exactly in /kelo start a row; the check on slash + 5 rejects /kelo
      // appearing earlier in a name.
      const auto slash = name.rfind("/kelo");
      if (slash == std::string::npos || slash + 5 != name.size())
        continue;
      const std::string work = name.substr(0, slash);
      std::printf("%-26s %8.1f us", work.c_str(), time);
      for (const char* other : {"/pixman", "/cairo"}) {
        const auto found = m_times.find(work + other);
        if (found == m_times.end())
          std::printf(" %11s %7s", "-", "-");
        else
          std::printf(" %8.1f us %7.2f", found->second, found->second / time);
      }
      std::printf("\n");
    }
  }

private:
  std::map<std::string, double> m_times;
  std::set<std::string> m_medians;
};

} // namespace

int main(int argc, char** argv)
{
  // The option is removed before registration, which reads it, and before the library parses the
  // arguments, since it would reject the unknown flag.
  takeFixedIterations(argc, argv);
  registerAll();
  benchmark::Initialize(&argc, argv);
  // Any argument the library did not take ends the program with status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The table is printed after every benchmark has reported, so all runs and medians are present.
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
