// JPEG through libjpeg, read from the storage in blocks of 512 bytes. Embedded ICC profiles of
// RGB and CMYK files are applied with Little CMS, converting to sRGB.
//
// libjpeg reports errors by longjmp: everything that needs cleaning up lives in tJpegState,
// outside the frame that calls setjmp.
#include "facet/picture/IccProfile.h"
#include "facet/picture/Picture.h"
#include "facet/picture/PictureDecoders.h"
#include "orbis/IStorage.h"

#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jerror.h>
#include <jpeglib.h>
#include <lcms2.h>

#include <csetjmp>
#include <vector>

namespace Kelo::Facet::DETAIL {

namespace {

// Each refill of libjpeg's input asks the storage for this many bytes.
constexpr size_t kBlockSize = 512;

// The jpeg_error_mgr must stay the first member: abortDecode casts libjpeg's err pointer back to
// this struct to reach the jump buffer.
struct tErrorManager {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// As with tErrorManager, the libjpeg struct comes first so info->src can be cast back to reach the
// storage and buffer.
struct tSourceManager {
  jpeg_source_mgr manager;
  Orbis::IStorage* storage;
  JOCTET buffer[kBlockSize];
};

// Lives in decodeJpeg's frame, outside decode's setjmp, so its destructor runs after a longjmp as
// well as after a normal return.
struct tJpegState {
  jpeg_decompress_struct info{};
  tErrorManager error{};
  tSourceManager source{};
  bool created = false;
  // Little CMS handles, each set only once created and released by the destructor if set.
  cmsHPROFILE embedded = nullptr;
  cmsHPROFILE sRGB = nullptr;
  cmsHTRANSFORM transform = nullptr;
  std::vector<uint8_t> scanline;

  // The transform is deleted before the profiles it was built from.
  ~tJpegState()
  {
    if (transform != nullptr)
      cmsDeleteTransform(transform);
    if (embedded != nullptr)
      cmsCloseProfile(embedded);
    if (sRGB != nullptr)
      cmsCloseProfile(sRGB);
    // Only set after jpeg_create_decompress, so a failure before it destroys nothing.
    if (created)
      jpeg_destroy_decompress(&info);
  }
};

// Replaces libjpeg's error exit so any fatal error unwinds to decode's setjmp, which returns
// false.
[[noreturn]] void abortDecode(j_common_ptr info)
{
  std::longjmp(reinterpret_cast<tErrorManager*>(info->err)->jump, 1);
}

// Warnings and trace messages are dropped.
void ignoreMessage(j_common_ptr) {}

// The storage belongs to the caller; there is nothing to open or close.
void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr info)
{
  auto* source = reinterpret_cast<tSourceManager*>(info->src);
  // Near the end of the file the count may be below 512; any nonzero count is used as is.
  const size_t count = source->storage->read(source->buffer, kBlockSize);
  // A truncated file is an error: decoding grey filler for the rest would pass as success.
  if (count == 0)
    ERREXIT(info, JERR_INPUT_EMPTY);
  // libjpeg consumes from the start of the refilled buffer.
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = count;
  return TRUE;
}

void skipInputData(j_decompress_ptr info, long count)
{
  auto* source = reinterpret_cast<tSourceManager*>(info->src);
  // libjpeg may ask for zero or negative skips; both do nothing.
  if (count <= 0)
    return;
  const auto bytes = static_cast<size_t>(count);
  if (bytes <= source->manager.bytes_in_buffer) {
    source->manager.next_input_byte += bytes;
    source->manager.bytes_in_buffer -= bytes;
    return;
  }
  // Seeks past what the buffer lacks and empties it so the next read refills: skipping 600 with
  // 100 buffered seeks 500 forward.
  source->storage->seek(static_cast<int64_t>(bytes - source->manager.bytes_in_buffer), Orbis::IStorage::eCurrent);
  source->manager.bytes_in_buffer = 0;
}

// Which sample layout libjpeg delivers: 1, 3 or 4 bytes per pixel.
enum class eOutput { eGrey, eRGB, eCMYK };

// Without a profile the samples are only reordered into BGRA. CMYK then gets the plain
// ink-subtraction formula, so that the picture at least shows its colours.
void copySamples(const uint8_t* in, uint32_t* out, uint32_t width, eOutput output, bool inverted)
{
  for (size_t x = 0; x < width; ++x) {
    uint32_t red, green, blue;
    switch (output) {
    case eOutput::eGrey: red = green = blue = in[x]; break;
    case eOutput::eRGB:
      red = in[3 * x];
      green = in[3 * x + 1];
      blue = in[3 * x + 2];
      break;
    case eOutput::eCMYK:
    default: {
      const uint8_t* p = in + 4 * x;
      // Turns a sample into paper brightness (255 = no ink); Adobe files already store it that
      // way.
      auto paper = [inverted](uint8_t sample) { return inverted ? uint32_t{sample} : 255u - sample; };
      const uint32_t key = paper(p[3]);
      // The key's brightness scales each channel, rounded: paper 255 with key 128 gives (32640 +
      // 127) / 255 = 128.
      red = (paper(p[0]) * key + 127) / 255;
      green = (paper(p[1]) * key + 127) / 255;
      blue = (paper(p[2]) * key + 127) / 255;
      break;
    }
    }
    // Packed as 0xAARRGGBB, fully opaque, as Picture keeps its pixels.
    out[x] = 0xFF000000u | red << 16 | green << 8 | blue;
  }
}

bool decode(tJpegState& state, Picture& picture, Orbis::IStorage& storage, bool detectAlpha)
{
  jpeg_decompress_struct& info = state.info;
  // The error handlers must be set before setjmp and anything that can fail.
  info.err = jpeg_std_error(&state.error.manager);
  state.error.manager.error_exit = abortDecode;
  state.error.manager.output_message = ignoreMessage;
  // Returns nonzero when abortDecode jumps back here.
  if (setjmp(state.error.jump))
    return false;

  jpeg_create_decompress(&info);
  state.created = true;
  state.source.storage = &storage;
  state.source.manager.init_source = initSource;
  state.source.manager.fill_input_buffer = fillInputBuffer;
  state.source.manager.skip_input_data = skipInputData;
  state.source.manager.resync_to_restart = jpeg_resync_to_restart;
  state.source.manager.term_source = termSource;
  info.src = &state.source.manager;
  // libjpeg keeps markers only when asked before the header is read; APP2 markers are saved whole,
  // up to 0xFFFF bytes each.
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
    return false;

  eOutput output;
  bool profileHandling = false;
  bool inverted = false;
  cmsUInt32Number inputFormat;
  cmsColorSpaceSignature inputSpace;
  switch (info.jpeg_color_space) {
  case JCS_GRAYSCALE:
    info.out_color_space = JCS_GRAYSCALE;
    output = eOutput::eGrey;
    inputFormat = TYPE_GRAY_8;
    inputSpace = cmsSigGrayData;
    break;
  case JCS_RGB:
  case JCS_YCbCr:
    info.out_color_space = JCS_RGB;
    output = eOutput::eRGB;
    // Only files stored as RGB look for a profile; YCbCr ones are converted to RGB and copied
    // directly.
    profileHandling = info.jpeg_color_space == JCS_RGB;
    inputFormat = TYPE_RGB_8;
    inputSpace = cmsSigRgbData;
    break;
  case JCS_CMYK:
  case JCS_YCCK:
    info.out_color_space = JCS_CMYK;
    output = eOutput::eCMYK;
    profileHandling = true;
    inverted = info.saw_Adobe_marker != 0;
    // With the Adobe marker the samples are inverted, which Little CMS is told with the reversed
    // format.
    inputFormat = inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8;
    inputSpace = cmsSigCmykData;
    break;
  default: return false;
  }
  // Width times height is formed in 64 bits so the limit check cannot overflow.
  if (uint64_t{info.image_width} * info.image_height > kMaxDecodedPixels)
    return false;

  if (profileHandling) {
    std::vector<std::span<const uint8_t>> markers;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next)
      if (marker->marker == JPEG_APP0 + 2)
        markers.emplace_back(marker->data, marker->data_length);
    // Without a usable profile the samples are copied with copySamples.
    if (const auto profile = assembleIccProfile(markers)) {
      state.embedded = cmsOpenProfileFromMem(profile->data(), static_cast<cmsUInt32Number>(profile->size()));
      // A profile that decodes but does not match the sample colour space fails the whole decode.
      if (state.embedded == nullptr || cmsGetColorSpace(state.embedded) != inputSpace)
        return false;
      state.sRGB = cmsCreate_sRGBProfile();
      if (state.sRGB == nullptr)
        return false;
      // The transform writes BGRA bytes, matching Picture's byte order, straight into the rows.
      state.transform = cmsCreateTransform(state.embedded, inputFormat, state.sRGB, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
      if (state.transform == nullptr)
        return false;
    }
  }

  // Output size and components are known only after this call.
  jpeg_start_decompress(&info);
  if (!picture.allocate(info.output_width, info.output_height, false))
    return false;
  // Every pixel starts as opaque white before any row is written.
  picture.fill(0xFFFFFFFFu);
  // One row of samples: width times 1, 3 or 4 components.
  state.scanline.resize(size_t{info.output_width} * static_cast<size_t>(info.output_components));
  while (info.output_scanline < info.output_height) {
    // Taken before the read, which advances output_scanline.
    const uint32_t y = info.output_scanline;
    JSAMPROW rows[1] = {state.scanline.data()};
    // A read that yields no row counts as failure.
    if (jpeg_read_scanlines(&info, rows, 1) != 1)
      return false;
    if (state.transform != nullptr)
      cmsDoTransform(state.transform, state.scanline.data(), picture.row(y), info.output_width);
    else
      copySamples(state.scanline.data(), picture.row(y), info.output_width, output, inverted);
  }
  jpeg_finish_decompress(&info);
  // JPEG carries no alpha, so alpha detection always finds none.
  if (detectAlpha)
    picture.setHasAlpha(false);
  return true;
}

} // namespace

// Keeps tJpegState in this frame so its cleanup runs whichever way decode returns.
bool decodeJpeg(Picture& picture, Orbis::IStorage& storage, bool detectAlpha)
{
  tJpegState state;
  return decode(state, picture, storage, detectAlpha);
}

} // namespace Kelo::Facet::DETAIL
