// The check a simulated controller runs on a received image.

#include "tests/support/TestImages.h"
#include "tools/vtr-device-sim/ImageSink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace Kelo::DeviceSim {
namespace {

using Driver::Dfu::eStatus;
using TestSupport::makeExt4Image;
using TestSupport::TemporaryFolder;

// Writes the bytes at offset 0 into a fresh sink and returns its check. The static serial gives
// each call its own file name, so cases run in a loop never share a path.
tImageCheck checkBytes(const std::filesystem::path& folder, const std::vector<uint8_t>& bytes)
{
  static int serial = 0;
  FileImageSink sink(folder / ("received-" + std::to_string(++serial)));
  EXPECT_TRUE(sink.begin());
  EXPECT_TRUE(sink.write(0, bytes));
  return sink.check(bytes.size());
}

TEST(ImageCheck, ReadsTheReleaseFromTheImage)
{
  TemporaryFolder folder;
  for (unsigned blockSize : {1024u, 4096u}) {
    // The block count keeps the image at 256 KiB either way: 256 blocks of 1024 bytes or 64 of
    // 4096.
    const auto image = makeExt4Image(folder.path(), "1.8.7\n", 256 * 1024 / blockSize, blockSize);
    ASSERT_EQ(image.size(), 256u * 1024) << blockSize;
    const auto check = checkBytes(folder.path(), image);
    EXPECT_EQ(check.status, eStatus::eOk) << check.reason;
    // The release text "1.8.7" comes back as 0x0187, one part per hex digit, just as "2.0.1"
    // becomes 0x0201 below.
    EXPECT_EQ(check.release, 0x0187);
  }
}

TEST(ImageCheck, RefusesImagesItCannotCheck)
{
  TemporaryFolder folder;
  const auto good = makeExt4Image(folder.path(), "1.8.7");
  ASSERT_FALSE(good.empty());
  auto noMagic = good;
  // The ext4 superblock starts at byte 1024 and holds its magic at offset 0x38, so clearing that
  // byte makes the image unrecognisable.
  noMagic[1024 + 0x38] = 0;
  auto shorter = good;
  // Dropping or adding 1024 bytes leaves the superblock readable but disagrees with the size it
  // records, so these cases expect eErrVerify rather than eErrFile.
  shorter.resize(good.size() - 1024);
  auto longer = good;
  longer.resize(good.size() + 1024);
  struct tCase {
    const char* name;
    std::vector<uint8_t> bytes;
    eStatus status;
  };
  // 1500 zero bytes end before the superblock that starts at 1024 is complete, so that case is
  // refused as eErrFile.
  const std::vector<tCase> cases{
      {"no ext4 magic", noMagic, eStatus::eErrFile},
      {"too short for a superblock", std::vector<uint8_t>(1500, 0), eStatus::eErrFile},
      {"a block short", shorter, eStatus::eErrVerify},
      {"a block too many", longer, eStatus::eErrVerify},
      {"no release file", makeExt4Image(folder.path(), std::nullopt), eStatus::eErrVerify},
      {"release file without a release", makeExt4Image(folder.path(), "latest"), eStatus::eErrVerify},
      {"release file too long", makeExt4Image(folder.path(), std::string(100, '1')), eStatus::eErrVerify},
  };
  // Every refusal must carry a non-empty reason as well as the expected status.
  for (const auto& c : cases) {
    const auto check = checkBytes(folder.path(), c.bytes);
    EXPECT_EQ(check.status, c.status) << c.name;
    EXPECT_FALSE(check.reason.empty()) << c.name;
  }
}

TEST(ImageCheck, UnnamedTemporaryImageIsCheckedToo)
{
  TemporaryFolder folder;
  const auto image = makeExt4Image(folder.path(), "2.0.1");
  // An empty path gives a sink with no output file, so the image lives only in its temporary file.
  FileImageSink sink({});
  ASSERT_TRUE(sink.begin());
  // Written out of order, as a sink may be.
  ASSERT_TRUE(sink.write(4096, std::span(image).subspan(4096)));
  ASSERT_TRUE(sink.write(0, std::span(image).first(4096)));
  const auto check = sink.check(image.size());
  EXPECT_EQ(check.status, eStatus::eOk) << check.reason;
  EXPECT_EQ(check.release, 0x0201);
}

// Descriptors of this process open on files that have no name left: a received image that was not
// let go of.
std::vector<std::string> descriptorsOfUnlinkedFiles()
{
  std::vector<std::string> found;
  // Each entry in /proc/self/fd is a link to an open file; stat follows it, and st_nlink is 0 once
  // the file has no name left.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    struct stat file {};
    if (stat(entry.path().c_str(), &file) == 0 && S_ISREG(file.st_mode) && file.st_nlink == 0)
      found.push_back(entry.path().string());
  }
  return found;
}

TEST(ImageCheck, ImageIsLetGoOfOnceChecked)
{
  TemporaryFolder folder;
  const auto image = makeExt4Image(folder.path(), "1.8.7");
  for (const bool named : {false, true}) {
    // The test runs twice, once with no output path and once with one, and in both cases the image
    // must first arrive in an unnamed file.
    FileImageSink sink(named ? folder.path() / "kept.img" : std::filesystem::path());
    // TMPDIR points at the test folder only while begin() runs, and it is unset right after so
    // that later tests are not affected.
    setenv("TMPDIR", folder.path().c_str(), 1);
    ASSERT_TRUE(sink.begin());
    unsetenv("TMPDIR");
    ASSERT_TRUE(sink.write(0, image));
    EXPECT_FALSE(descriptorsOfUnlinkedFiles().empty()) << "the image arrives in an unnamed file";
    EXPECT_EQ(sink.check(image.size()).status, eStatus::eOk);
    // After check no descriptor of an unnamed file may remain, whether or not the image was kept
    // at a path.
    EXPECT_EQ(descriptorsOfUnlinkedFiles(), std::vector<std::string>{}) << named;
  }
}

std::vector<uint8_t> fileBytes(const std::filesystem::path& path)
{
  std::ifstream file(path, std::ios::binary);
  // Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(ImageCheck, ImageOutNeverFollowsALinkNorReplacesAForeignFile)
{
  TemporaryFolder folder;
  const auto first = makeExt4Image(folder.path(), "1.8.7");
  const auto second = makeExt4Image(folder.path(), "1.9.0");
  const std::vector<uint8_t> foreign{'m', 'i', 'n', 'e'};
  const auto target = folder.path() / "target";
  struct tCase {
    const char* name;
    void (*prepare)(const std::filesystem::path& out, const std::filesystem::path& target);
    bool kept; // the image lands at the path
  };
  // Only the case with nothing at the path expects the image to land there; a link, even a
  // dangling one, or an existing file must be left alone.
  const std::vector<tCase> cases{
      {"nothing there", [](const auto&, const auto&) {}, true},
      {"a link to another file", [](const auto& out, const auto& to) { std::filesystem::create_symlink(to, out); },
       false},
      {"a dangling link",
       [](const auto& out, const auto& to) { std::filesystem::create_symlink(to.string() + ".no", out); }, false},
      {"a file of someone else's", [](const auto& out, const auto& to) { std::filesystem::copy_file(to, out); }, false},
  };
  int serial = 0;
  for (const auto& c : cases) {
    // The target is rewritten with the four foreign bytes before each case, so an earlier case
    // cannot affect the next.
    std::ofstream(target, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(foreign.data()), 4);
    const auto out = folder.path() / ("out-" + std::to_string(++serial));
    c.prepare(out, target);
    // The type is recorded before the sink runs, so the test can later show that the sink left a
    // link or a file exactly as it found it.
    const auto typeBefore = std::filesystem::symlink_status(out).type();
    FileImageSink sink(out);
    // Two images go through the same sink. In the kept case the second one must replace the first,
    // since that file is the sink's own.
    for (const auto* image : {&first, &second}) {
      ASSERT_TRUE(sink.begin()) << c.name;
      ASSERT_TRUE(sink.write(0, *image)) << c.name;
      const auto check = sink.check(image->size());
      EXPECT_EQ(check.status, eStatus::eOk) << c.name;
      // A non-empty note means the image was not placed at the path; the check itself still
      // succeeds.
      EXPECT_EQ(check.note.empty(), c.kept) << c.name << ": " << check.note;
      if (c.kept) {
        EXPECT_TRUE(fileBytes(out) == *image) << c.name << ": its own earlier image is replaced";
      }
    }
    // The target's bytes never change, whether out links to it or is a copy of it.
    EXPECT_TRUE(fileBytes(target) == foreign) << c.name;
    if (!c.kept) {
      EXPECT_EQ(std::filesystem::symlink_status(out).type(), typeBefore) << c.name;
      if (typeBefore == std::filesystem::file_type::regular) {
        EXPECT_TRUE(fileBytes(out) == foreign) << c.name;
      }
    }
  }
}

} // namespace
} // namespace Kelo::DeviceSim
