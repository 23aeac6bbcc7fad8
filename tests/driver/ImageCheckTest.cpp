// The check a simulated controller runs on a received image.

#include "tests/support/TestImages.h"
#include "tools/vtr-device-sim/ImageSink.h"

#include <gtest/gtest.h>

#include <fstream>

namespace Kelo::DeviceSim {
namespace {

using Driver::Dfu::eStatus;
using TestSupport::makeExt4Image;
using TestSupport::TemporaryFolder;

// Writes bytes at offset 0 to a file named received in folder, then checks them as an image of
// exactly that size.
tImageCheck checkBytes(const std::filesystem::path& folder, const std::vector<uint8_t>& bytes)
{
  FileImageSink sink(folder / "received");
  EXPECT_TRUE(sink.begin());
  EXPECT_TRUE(sink.write(0, bytes));
  return sink.check(bytes.size());
}

TEST(ImageCheck, ReadsTheReleaseFromTheImage)
{
  TemporaryFolder folder;
  for (unsigned blockSize : {1024u, 4096u}) {
    // The block count keeps both block sizes at 256 KiB; "1.8.7" with a trailing newline must read
    // as release 0x0187.
    const auto image = makeExt4Image(folder.path(), "1.8.7\n", 256 * 1024 / blockSize, blockSize);
    ASSERT_EQ(image.size(), 256u * 1024) << blockSize;
    const auto check = checkBytes(folder.path(), image);
    EXPECT_EQ(check.status, eStatus::eOk) << check.reason;
    EXPECT_EQ(check.release, 0x0187);
  }
}

TEST(ImageCheck, RefusesImagesItCannotCheck)
{
  TemporaryFolder folder;
  const auto good = makeExt4Image(folder.path(), "1.8.7");
  ASSERT_FALSE(good.empty());
  auto noMagic = good;
  // 1024 + 0x38 is the magic field of the ext4 superblock.
  noMagic[1024 + 0x38] = 0;
  auto shorter = good;
  shorter.resize(good.size() - 1024);
  auto longer = good;
  longer.resize(good.size() + 1024);
  struct tCase {
    const char* name;
    std::vector<uint8_t> bytes;
    eStatus status;
  };
  // Bad file systems give eErrFile; a size off by a block, or a missing, unreadable or overlong
  // release file, gives eErrVerify. Each case must give a reason.
  const std::vector<tCase> cases{
    {"no ext4 magic", noMagic, eStatus::eErrFile},
    {"too short for a superblock", std::vector<uint8_t>(1500, 0), eStatus::eErrFile},
    {"a block short", shorter, eStatus::eErrVerify},
    {"a block too many", longer, eStatus::eErrVerify},
    {"no release file", makeExt4Image(folder.path(), std::nullopt), eStatus::eErrVerify},
    {"release file without a release", makeExt4Image(folder.path(), "latest"), eStatus::eErrVerify},
    {"release file too long", makeExt4Image(folder.path(), std::string(100, '1')), eStatus::eErrVerify},
  };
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
  // An empty path; the check must still read all that was written.
  FileImageSink sink({});
  ASSERT_TRUE(sink.begin());
  // Written out of order, as a sink may be.
  ASSERT_TRUE(sink.write(4096, std::span(image).subspan(4096)));
  ASSERT_TRUE(sink.write(0, std::span(image).first(4096)));
  const auto check = sink.check(image.size());
  EXPECT_EQ(check.status, eStatus::eOk) << check.reason;
  // "2.0.1" reads as 0x0201.
  EXPECT_EQ(check.release, 0x0201);
}

} // namespace
} // namespace Kelo::DeviceSim
