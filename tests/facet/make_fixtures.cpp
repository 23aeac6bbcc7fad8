// Writes the picture fixtures of the Facet tests into a folder: PNG files of every colour type,
// TGA files in both row orders and encodings, and JPEG files with and without colour profiles.
#include "FixtureImages.h"
#include "PngWriter.h"

#include <cstdio> // jpeglib.h needs FILE first
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Kelo::Facet::Test;

namespace {

// Set once by main from its only argument before any writer runs; pathOf joins it to a file name
// with "/".
std::string g_folder;

std::string pathOf(const char* name)
{
  return g_folder + "/" + name;
}

// The result reflects the stream state after the write, so it is false if the file could not be
// opened or the bytes could not all be written.
bool writeBytes(const char* name, const std::vector<uint8_t>& bytes)
{
  std::ofstream out(pathOf(name), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Fills only the header fields and leaves the rows empty; callers append the pixel bytes row by
// row, tightly packed.
tPngImage pngImage(uint32_t width, uint32_t height, int colourType, int bitDepth)
{
  tPngImage image;
  image.width = width;
  image.height = height;
  image.colourType = colourType;
  image.bitDepth = bitDepth;
  return image;
}

bool makePngs()
{
  // Each write result is folded in with &=, so every file is attempted even after one fails.
  bool ok = true;
  tPngImage rgb = pngImage(kColourWidth, kColourHeight, PNG_COLOR_TYPE_RGB, 8);
  tPngImage rgb16 = pngImage(kColourWidth, kColourHeight, PNG_COLOR_TYPE_RGB, 16);
  tPngImage rgba = pngImage(kColourWidth, kColourHeight, PNG_COLOR_TYPE_RGB_ALPHA, 8);
  // Copied while rgba still has no rows, so the loop below fills both images separately with the
  // same colours and differing alpha.
  tPngImage rgbaOpaque = rgba;
  for (uint32_t y = 0; y < kColourHeight; ++y) {
    for (uint32_t x = 0; x < kColourWidth; ++x) {
      const uint8_t channels[3] = {colourRed(x, y), colourGreen(x, y), colourBlue(x, y)};
      for (uint8_t c : channels) {
        rgb.rows.push_back(c);
        rgba.rows.push_back(c);
        rgbaOpaque.rows.push_back(c);
        // Low bytes that must not leak into the 8-bit result.
        rgb16.rows.push_back(static_cast<uint8_t>(0xA5 ^ (x * 37 + y)));
        rgb16.rows.push_back(c);
      }
      // Alpha follows the three colour bytes, giving four bytes per RGBA pixel.
      rgba.rows.push_back(colourAlpha(x, y));
      rgbaOpaque.rows.push_back(0xFF);
    }
  }
  ok &= writePng(pathOf("rgb.png"), rgb);
  ok &= writePng(pathOf("rgb16.png"), rgb16);
  ok &= writePng(pathOf("rgba.png"), rgba);
  ok &= writePng(pathOf("rgba_opaque.png"), rgbaOpaque);
  // Copied after the rows are filled, so it holds the same pixels as rgb.png with interlacing
  // switched on.
  tPngImage interlaced = rgb;
  interlaced.interlaced = true;
  ok &= writePng(pathOf("rgb_interlaced.png"), interlaced);
  tPngImage rgbTransparent = rgb;
  // The colour of pixel (0, 0) is declared transparent, so every pixel of that exact colour should
  // come out clear.
  rgbTransparent.transparent = {colourRed(0, 0), colourGreen(0, 0), colourBlue(0, 0)};
  ok &= writePng(pathOf("rgb_trns.png"), rgbTransparent);

  tPngImage grey = pngImage(kGreyWidth, kGreyHeight, PNG_COLOR_TYPE_GRAY, 8);
  tPngImage greyAlpha = pngImage(kGreyWidth, kGreyHeight, PNG_COLOR_TYPE_GRAY_ALPHA, 8);
  tPngImage grey2 = pngImage(kGreyWidth, kGreyHeight, PNG_COLOR_TYPE_GRAY, 2);
  for (uint32_t y = 0; y < kGreyHeight; ++y) {
    uint8_t packed = 0;
    for (uint32_t x = 0; x < kGreyWidth; ++x) {
      grey.rows.push_back(greyValue(x, y));
      greyAlpha.rows.push_back(greyValue(x, y));
      // Only the first pixel is partly transparent (200); every other pixel is opaque.
      greyAlpha.rows.push_back(x == 0 && y == 0 ? 200 : 255);
      // Four 2-bit pixels share one byte, with x = 0 in the top two bits. For y = 1 the values 1,
      // 2, 3, 0 pack to 64 + 32 + 12 + 0 = 108. Each row pushes a single byte, so this layout fits
      // rows of at most four pixels.
      packed = static_cast<uint8_t>(packed | ((x + y) & 3) << (6 - 2 * x));
    }
    grey2.rows.push_back(packed);
  }
  ok &= writePng(pathOf("grey.png"), grey);
  ok &= writePng(pathOf("grey_alpha.png"), greyAlpha);
  ok &= writePng(pathOf("grey2.png"), grey2);

  tPngImage palette = pngImage(kGreyWidth, kGreyHeight, PNG_COLOR_TYPE_PALETTE, 8);
  // Each palette colour is 0xRRGGBB and is split into its red, green and blue bytes.
  for (uint32_t colour : kPaletteColours)
    palette.palette.insert(palette.palette.end(), {static_cast<uint8_t>(colour >> 16),
                                                   static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)});
  for (uint32_t y = 0; y < kGreyHeight; ++y)
    for (uint32_t x = 0; x < kGreyWidth; ++x)
      palette.rows.push_back(static_cast<uint8_t>(paletteIndex(x, y)));
  ok &= writePng(pathOf("palette.png"), palette);
  // The second palette file is the same image with per-entry alpha added.
  palette.paletteAlpha.assign(std::begin(kPaletteAlpha), std::end(kPaletteAlpha));
  ok &= writePng(pathOf("palette_trns.png"), palette);
  return ok;
}

std::vector<uint8_t> tgaHeader(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor,
                               uint8_t idLength = 0, uint16_t mapLength = 0, uint8_t mapBits = 0)
{
  // The 18-byte TGA header, with 16-bit fields stored low byte first. The colour map type is 1
  // only when a map length is given, and the map's first index and the image origin are left at
  // zero. Descriptor bit 0x20 marks rows stored top to bottom.
  return {idLength,
          static_cast<uint8_t>(mapLength ? 1 : 0),
          type,
          0,
          0,
          static_cast<uint8_t>(mapLength),
          static_cast<uint8_t>(mapLength >> 8),
          mapBits,
          0,
          0,
          0,
          0,
          static_cast<uint8_t>(width),
          static_cast<uint8_t>(width >> 8),
          static_cast<uint8_t>(height),
          static_cast<uint8_t>(height >> 8),
          depth,
          descriptor};
}

void appendPixel(std::vector<uint8_t>& out, uint32_t x, uint32_t y, bool withAlpha)
{
  // TGA stores pixels as blue, green, red, then alpha.
  out.insert(out.end(), {colourBlue(x, y), colourGreen(x, y), colourRed(x, y)});
  if (withAlpha)
    out.push_back(colourAlpha(x, y));
}

bool makeTgas()
{
  bool ok = true;
  // 24-bit, with an identification field and a colour map to skip, both row orders.
  for (const bool topDown : {false, true}) {
    // Type 2 is uncompressed true colour. The header announces 3 identification bytes and a
    // 2-entry map of 24-bit colours, so 3 + 6 = 9 bytes must follow before the pixels.
    auto file = tgaHeader(2, kColourWidth, kColourHeight, 24, topDown ? 0x20 : 0x00, 3, 2, 24);
    file.insert(file.end(), {'i', 'd', '!', 1, 2, 3, 4, 5, 6});
    for (uint32_t row = 0; row < kColourHeight; ++row)
      for (uint32_t x = 0; x < kColourWidth; ++x)
        appendPixel(file, x, topDown ? row : kColourHeight - 1 - row, false);
    ok &= writeBytes(topDown ? "tga24_topdown.tga" : "tga24_bottomup.tga", file);
  }
  // 32-bit uncompressed bottom-up, and the same image run-length encoded top-down in literal
  // packets; runs have a file of their own below.
  auto raw = tgaHeader(2, kColourWidth, kColourHeight, 32, 0x00);
  for (uint32_t row = 0; row < kColourHeight; ++row)
    for (uint32_t x = 0; x < kColourWidth; ++x)
      appendPixel(raw, x, kColourHeight - 1 - row, true);
  ok &= writeBytes("tga32_bottomup.tga", raw);
  // Type 10 is run-length encoded true colour.
  auto rle = tgaHeader(10, kColourWidth, kColourHeight, 32, 0x20);
  for (uint32_t y = 0; y < kColourHeight; ++y) {
    // A literal packet of three pixels, then one of two.
    rle.push_back(2);
    for (uint32_t x = 0; x < 3; ++x)
      appendPixel(rle, x, y, true);
    rle.push_back(1);
    appendPixel(rle, 3, y, true);
    appendPixel(rle, 4, y, true);
  }
  ok &= writeBytes("tga32_rle.tga", rle);
  // Runs: 4 × 2, a run of 6 red pixels crossing the row end, then a run of 5 blue pixels of
  // which only 2 fit.
  auto runs = tgaHeader(10, 4, 2, 32, 0x20);
  // 0x80 + 5 is a run of 6 copies of one BGRA pixel (0, 0, 255, 255), which is opaque red. 0x80 +
  // 4 is a run of 5 copies of (255, 0, 0, 255), which is opaque blue. Only 6 + 2 pixels fit in 4 x
  // 2.
  runs.insert(runs.end(), {0x80 + 5, 0, 0, 255, 255, 0x80 + 4, 255, 0, 0, 255});
  ok &= writeBytes("tga32_runs.tga", runs);
  // 16-bit: red, transparent (zero), green.
  auto sixteen = tgaHeader(2, 3, 1, 16, 0x20);
  // Each 16-bit pixel is stored low byte first as alpha bit and 5-5-5 colour: 0x7C00 sets the five
  // red bits, 0x0000 is all clear, and 0x03E0 sets the five green bits.
  sixteen.insert(sixteen.end(), {0x00, 0x7C, 0x00, 0x00, 0xE0, 0x03});
  ok &= writeBytes("tga16.tga", sixteen);
  // A header asking for 65535 × 65535 pixels with no data behind it.
  ok &= writeBytes("tga_huge.tga", tgaHeader(2, 65535, 65535, 32, 0x20));
  // Type 1 asks for a colour-mapped image but gives neither a map nor any pixels.
  ok &= writeBytes("tga_type1.tga", tgaHeader(1, 2, 2, 8, 0x20));
  return ok;
}

// The first call, with a null buffer, only reports the size, and the second fills the buffer. The
// profile is closed here, so callers hand over the handle and must not use it again.
std::vector<uint8_t> saveProfile(cmsHPROFILE profile)
{
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

struct tMarker {
  std::vector<uint8_t> data;
};

// Profile markers: the profile cut into `parts` pieces; `keep` selects which are written.
std::vector<tMarker> profileMarkers(const std::vector<uint8_t>& profile, unsigned parts, unsigned skipSequence = 0)
{
  std::vector<tMarker> markers;
  // Pieces are the size divided by parts, rounded up, so 3001 bytes in 3 parts gives 1001, 1001
  // and 999. skipSequence is the 1-based number of a piece to leave out, and 0 keeps them all.
  const size_t piece = (profile.size() + parts - 1) / parts;
  for (unsigned i = 0; i < parts; ++i) {
    if (i + 1 == skipSequence)
      continue;
    tMarker marker;
    const char tag[] = "ICC_PROFILE";
    // Each marker starts with "ICC_PROFILE" including its terminating zero (12 bytes), then the
    // 1-based piece number and the piece count, then the piece.
    marker.data.assign(tag, tag + sizeof tag);
    marker.data.push_back(static_cast<uint8_t>(i + 1));
    marker.data.push_back(static_cast<uint8_t>(parts));
    // Clamping keeps a trailing piece that would start past the end empty instead of reading out
    // of range.
    const size_t begin = std::min(profile.size(), i * piece);
    const size_t end = std::min(profile.size(), begin + piece);
    marker.data.insert(marker.data.end(), profile.begin() + static_cast<ptrdiff_t>(begin),
                       profile.begin() + static_cast<ptrdiff_t>(end));
    markers.push_back(std::move(marker));
  }
  return markers;
}

enum class eJpegKind { eYCbCr, eRGB, eGrey, eCMYKAdobe };

// Writes a square kJpegSize image. Errors inside libjpeg go through its standard error manager,
// which ends the process, so false is returned only when the file cannot be opened or closed.
bool writeJpeg(const char* name, eJpegKind kind, const std::vector<tMarker>& markers)
{
  FILE* file = std::fopen(pathOf(name).c_str(), "wb");
  if (file == nullptr)
    return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = kJpegSize;
  info.image_height = kJpegSize;
  switch (kind) {
  case eJpegKind::eGrey:
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    break;
  case eJpegKind::eCMYKAdobe:
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    break;
  default:
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    break;
  }
  // Defaults pick YCbCr storage for RGB input, so eRGB switches the stored colour space afterwards
  // to keep the samples as plain RGB.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  if (kind == eJpegKind::eRGB)
    jpeg_set_colorspace(&info, JCS_RGB);
  // No chroma subsampling, so that the gradient's colours survive at its edges.
  for (int c = 0; c < info.num_components; ++c)
    info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  // Markers must be written after compression starts and before the first scanline.
  jpeg_start_compress(&info, TRUE);
  for (const auto& marker : markers)
    jpeg_write_marker(&info, JPEG_APP0 + 2, marker.data.data(), static_cast<unsigned>(marker.data.size()));
  std::vector<uint8_t> row(kJpegSize * static_cast<size_t>(info.input_components));
  for (uint32_t y = 0; y < kJpegSize; ++y) {
    for (uint32_t x = 0; x < kJpegSize; ++x) {
      switch (kind) {
      case eJpegKind::eGrey: row[x] = jpegRed(x, y); break;
      case eJpegKind::eCMYKAdobe: {
        // Pure red ink mix (no cyan, full magenta and yellow, no black), stored inverted as
        // Adobe applications do.
        const uint8_t ink[4] = {0, 255, 255, 0};
        // The stored bytes are 255, 0, 0, 255, the inversion of the ink values.
        for (int c = 0; c < 4; ++c)
          row[4 * size_t{x} + c] = static_cast<uint8_t>(255 - ink[c]);
        break;
      }
      default:
        row[3 * size_t{x}] = jpegRed(x, y);
        row[3 * size_t{x} + 1] = jpegGreen(x, y);
        row[3 * size_t{x} + 2] = kJpegBlue;
        break;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

bool makeJpegs()
{
  // Builds an sRGB profile and a grey profile with gamma 2.2, and keeps both only as serialised
  // bytes for the markers.
  const auto sRGB = saveProfile(cmsCreate_sRGBProfile());
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  const auto grey = saveProfile(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
  cmsFreeToneCurve(gamma);

  bool ok = true;
  ok &= writeJpeg("ycbcr.jpg", eJpegKind::eYCbCr, {});
  // A grey profile attached to a colour image, and further down an RGB profile on a CMYK image,
  // are mismatches a reader has to cope with.
  ok &= writeJpeg("ycbcr_greyprofile.jpg", eJpegKind::eYCbCr, profileMarkers(grey, 1));
  ok &= writeJpeg("rgb.jpg", eJpegKind::eRGB, {});
  ok &= writeJpeg("rgb_srgb.jpg", eJpegKind::eRGB, profileMarkers(sRGB, 3));
  ok &= writeJpeg("rgb_greyprofile.jpg", eJpegKind::eRGB, profileMarkers(grey, 1));
  // The sRGB profile is cut into three markers, with the second piece left out.
  ok &= writeJpeg("rgb_missingpart.jpg", eJpegKind::eRGB, profileMarkers(sRGB, 3, 2));
  ok &= writeJpeg("grey.jpg", eJpegKind::eGrey, {});
  ok &= writeJpeg("cmyk_adobe.jpg", eJpegKind::eCMYKAdobe, {});
  ok &= writeJpeg("cmyk_rgbprofile.jpg", eJpegKind::eCMYKAdobe, profileMarkers(sRGB, 1));

  // The first half of a good file.
  std::ifstream in(pathOf("ycbcr.jpg"), std::ios::binary);
  std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  whole.resize(whole.size() / 2);
  ok &= writeBytes("truncated.jpg", whole);
  return ok;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  g_folder = argv[1];
  // && stops at the first failing group, so later groups are not written at all in that case. Exit
  // codes are 2 for a wrong argument count, 1 for a failed write and 0 otherwise.
  const bool ok = makePngs() && makeTgas() && makeJpegs();
  if (!ok)
    std::fprintf(stderr, "%s: could not write every fixture\n", argv[0]);
  return ok ? 0 : 1;
}
