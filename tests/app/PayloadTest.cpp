// The payload look-up in executables whose resource is missing or empty: both give -3.
#include "app/Payload.h"
#include "app/VTRUpdaterUpgradeLogic.h"
#include "orbis/Resources.h"
#include "tests/support/SimFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace Kelo::AppTests {
namespace {

using namespace std::chrono_literals;

using PayloadLookup = TestSupport::VirtualTimeSimFixture;

TEST_F(PayloadLookup, MissingOrEmptyPayloadEndsWithMinusThreeAfterTheHold)
{
  // This program embeds either no FWPL resource or an empty one.
  const auto resource = Orbis::findResource(Orbis::programModule(), "FWPL", "payload");
#ifdef KELO_EMPTY_PAYLOAD
  ASSERT_TRUE(resource.has_value());
  EXPECT_TRUE(resource->empty());
#else
  EXPECT_FALSE(resource.has_value());
#endif
  EXPECT_FALSE(locatePayload().has_value());

  plug(unit("VTR61-0300", 0x0180, true));
  VTRUpdaterUpgradeLogic logic; // with the executable's own payload
  ASSERT_TRUE(logic.scanForDevice());
  VTRUpdaterUpgradeLogic::ResultCell result{99};
  const auto before = m_clock->slept();
  ASSERT_TRUE(logic.startUpdate(result));
  for (int i = 0; i < 2000 && result.load() == 0; ++i)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(result.load(), -3);
  EXPECT_GE(m_clock->slept() - before, 10s);
  EXPECT_FALSE(logic.device().isOpen()) << "the unit was told to leave update mode and closed";
}

} // namespace
} // namespace Kelo::AppTests
