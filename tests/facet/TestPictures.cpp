/*
 * Test helpers that build Picture objects from fixture files, from a fill colour or from nested
 * rows of pixels, and that compare a picture with a golden PNG. Files are read through an Orbis
 * FileStream and Picture::load. loadFile gives null both when the file can't be opened and when it
 * can't be decoded, and the golden check reports that as a missing picture. The fixture and golden
 * folders come from the FACET_FIXTURE_DIR and FACET_GOLDEN_DIR macros. Setting KELO_UPDATE_GOLDEN
 * to exactly 1 turns the comparison into a write of the current picture through writePicturePng.
 */
#include "TestPictures.h"

#include "PngWriter.h"
#include "orbis/Stream.h"

#include <cstdlib>
#include <sstream>

namespace Kelo::Facet::Test {

std::string fixturePath(const std::string& name)
{
  return std::string(FACET_FIXTURE_DIR) + "/" + name;
}

namespace {
std::shared_ptr<Picture> loadFile(const std::string& path, bool detectAlpha)
{
  Orbis::FileStream stream;
  if (!stream.open(path, Orbis::IStorage::eRead))
    return nullptr;
  auto picture = std::make_shared<Picture>();
  return picture->load(stream, detectAlpha) ? picture : nullptr;
}
} // namespace

std::shared_ptr<Picture> loadFixture(const std::string& name, bool detectAlpha)
{
  return loadFile(fixturePath(name), detectAlpha);
}

std::shared_ptr<Picture> makePicture(uint32_t width, uint32_t height, uint32_t fill)
{
  auto picture = std::make_shared<Picture>();
  picture->allocate(width, height);
  picture->fill(fill);
  return picture;
}

std::shared_ptr<Picture> pictureOf(const std::vector<std::vector<uint32_t>>& rows)
{
  auto picture = std::make_shared<Picture>();
  // Width is the first row's length, so rows must not be empty and every row must have that
  // length.
  picture->allocate(static_cast<uint32_t>(rows.front().size()), static_cast<uint32_t>(rows.size()));
  for (uint32_t y = 0; y < rows.size(); ++y)
    for (uint32_t x = 0; x < rows[y].size(); ++x)
      picture->row(y)[x] = rows[y][x];
  return picture;
}

std::vector<uint32_t> pixelsOf(const Picture& picture)
{
  // Reads width × height values starting at pixels(), row after row, into a flat vector that tests
  // can compare with EXPECT_EQ.
  return {picture.pixels(), picture.pixels() + size_t{picture.width()} * picture.height()};
}

::testing::AssertionResult matchesGolden(const Picture& picture, const std::string& name)
{
  return matchesGoldenIn(FACET_GOLDEN_DIR, picture, name);
}

::testing::AssertionResult matchesGoldenIn(const std::string& directory, const Picture& picture,
                                           const std::string& name)
{
  const std::string path = directory + "/" + name + ".png";
  const char* update = std::getenv("KELO_UPDATE_GOLDEN");
  // Only the exact value 1 updates; any other value, or none, compares. The success message names
  // the written file, so the test passes but leaves a note.
  if (update != nullptr && std::string(update) == "1") {
    if (!writePicturePng(path, picture.width(), picture.height(), picture.pixels()))
      return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess() << "updated " << path;
  }
  const auto golden = loadFile(path, false);
  if (!golden)
    return ::testing::AssertionFailure() << "no golden picture " << path << " (run with KELO_UPDATE_GOLDEN=1)";
  // Sizes are checked first so that the loop below can read both pictures at the same coordinates.
  if (golden->width() != picture.width() || golden->height() != picture.height())
    return ::testing::AssertionFailure() << "size " << picture.width() << "x" << picture.height() << ", golden "
                                         << golden->width() << "x" << golden->height();
  size_t differences = 0;
  std::ostringstream first;
  for (uint32_t y = 0; y < picture.height(); ++y) {
    for (uint32_t x = 0; x < picture.width(); ++x) {
      // differences++ == 0 is true only for the first mismatch, so every mismatch is counted but
      // only the first is described; three mismatches report "3 pixels differ" with the first
      // one's position and values.
      if (picture.pixel(x, y) != golden->pixel(x, y) && differences++ == 0)
        first << std::hex << "first at (" << std::dec << x << ", " << y << "): 0x" << std::hex << picture.pixel(x, y)
              << " instead of 0x" << golden->pixel(x, y);
    }
  }
  if (differences != 0)
    return ::testing::AssertionFailure() << differences << " pixels differ from " << path << "; " << first.str();
  return ::testing::AssertionSuccess();
}

} // namespace Kelo::Facet::Test
