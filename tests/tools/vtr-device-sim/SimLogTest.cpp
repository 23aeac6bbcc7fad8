// What the simulator keeps of its log: the latest lines and request records only, in order, with
// the unit's own events kept apart from the flood of requests.

#include "driver/ErrorCodes.h"
#include "driver/RequestCodes.h"
#include "tests/support/SimFixture.h"

namespace Kelo::DeviceSimTests {
namespace {

using namespace TestSupport;
using namespace Driver;
using DeviceSim::SimServer;

class SimLog : public SimFixture {};

TEST_F(SimLog, KeepsTheLatestLinesAndRecordsOnly)
{
  auto config = unit("VTR61-0090", 0x0180, true);
  config.requestLogLimit = 100;
  const size_t index = plug(config);
  auto handle = open(index);
  ASSERT_TRUE(handle);
  // More requests than the server keeps lines of; the last one is a DNLOAD of block 7, to be told
  // from the GETSTATEs before it.
  const size_t requests = SimServer::kKeptRequests + 500;
  for (size_t i = 0; i < requests; ++i) {
    std::vector<uint8_t> reply;
    ASSERT_EQ(request(*handle, kRequestDfuGetState, reply, 1), kErrorSuccess) << i;
  }
  std::vector<uint8_t> block(4 + 16, 0);
  block[0] = 7;
  block[2] = 16;
  uint32_t returned = 0;
  EXPECT_EQ(handle->ioControl(kRequestDfuDnload, block.data(), uint32_t(block.size()), nullptr, 0, returned),
            kErrorSuccess);

  const auto log = m_server->requestLog(index);
  ASSERT_EQ(log.size(), config.requestLogLimit);
  EXPECT_EQ(log.back().request, Dfu::eRequest::eDnload);
  EXPECT_EQ(log.front().request, Dfu::eRequest::eGetState);

  const auto events = m_server->events();
  EXPECT_LE(events.size(), SimServer::kKeptEvents + SimServer::kKeptRequests);
  ASSERT_FALSE(events.empty());
  EXPECT_NE(events.back().find("request=DNLOAD block=7 length=16"), std::string::npos) << events.back();
  // The unit's own events came before every request and are kept although older requests went.
  ASSERT_GE(events.size(), 3u);
  EXPECT_NE(events[0].find("event=plug"), std::string::npos) << events[0];
  EXPECT_NE(events[1].find("event=claimed"), std::string::npos) << events[1];
  EXPECT_NE(events[2].find("event=request request=GETSTATE"), std::string::npos) << events[2];
  EXPECT_TRUE(m_server->waitForEvent("event=plug", std::chrono::milliseconds(0)));
}

} // namespace
} // namespace Kelo::DeviceSimTests
