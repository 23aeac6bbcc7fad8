// A download of more than 65536 blocks: the block number wraps to 0 and goes on.
#include "bridge2/DFUDevice.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

namespace Kelo::AppTests {
namespace {

using Driver::Dfu::eRequest;

using DFUWrap = TestSupport::VirtualTimeSimFixture;

TEST_F(DFUWrap, BlockNumbersWrapAfter65536Blocks)
{
  // 257 KiB in blocks of 4 bytes: 65,792 blocks.
  const auto image = TestSupport::makeExt4Image(m_folder.path(), "1.8.7", 257);
  ASSERT_EQ(image.size(), 257u * 1024);
  DeviceSim::UnitConfig config = unit("VTR88-0065", 0x0180, true);
  config.model = 88;
  config.dfu.transferSize = 4;
  config.dfu.pollTimeoutMs = 0;
  config.requestLogLimit = 1 << 18; // every request of the download, to follow the block numbers
  const size_t index = plug(config);
  const auto interface = interfaceOf(index, Driver::eInterfaceClass::eKeloDfu);
  ASSERT_TRUE(interface);
  Bridge2::DFUDevice device;
  ASSERT_TRUE(device.openForDFU(Bridge2::USBDeviceOSHandle(interface->path)));

  Bridge2::DFUStatus status;
  ASSERT_TRUE(device.download(image.data(), uint32_t(image.size()), status)) << int(status.bStatus);
  EXPECT_EQ(device.info().revision, 0x0187) << "the unit accepted the image and came back with its release";

  uint32_t expectedBlock = 0;
  for (const auto& record : m_server->requestLog(index)) {
    if (record.request != eRequest::eDnload || record.setup.wLength == 0)
      continue;
    ASSERT_EQ(record.setup.wValue, expectedBlock % 65536) << "block " << expectedBlock;
    ++expectedBlock;
  }
  EXPECT_EQ(expectedBlock, 65792u);
}

} // namespace
} // namespace Kelo::AppTests
