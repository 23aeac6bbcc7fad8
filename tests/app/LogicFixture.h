#pragma once
// A fresh upgrade logic over simulated units in virtual time, whose payload is an ext4 image
// built for the test with release 1.8.7.

#include "app/Payload.h"
#include "app/VTRUpdaterUpgradeLogic.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace Kelo::AppTests {

class LogicFixture : public TestSupport::VirtualTimeSimFixture {
protected:
  // Builds the image (`blocks` KiB, or the image maker's own size) and a logic reading it.
  void makeLogic(std::optional<unsigned> blocks = std::nullopt)
  {
    m_image = blocks ? TestSupport::makeExt4Image(m_folder.path(), "1.8.7", *blocks)
                     : TestSupport::makeExt4Image(m_folder.path(), "1.8.7");
    ASSERT_FALSE(m_image.empty());
    m_logic = std::make_unique<VTRUpdaterUpgradeLogic>();
    m_logic->setPayloadSource([this]() -> std::optional<tPayload> {
      return tPayload{m_image.data(), uint32_t(m_image.size())};
    });
  }
  // The logic goes first: its worker may still be talking to the simulator.
  void TearDown() override
  {
    m_logic.reset();
    VirtualTimeSimFixture::TearDown();
  }

  std::vector<uint8_t> m_image;
  std::unique_ptr<VTRUpdaterUpgradeLogic> m_logic;
};

} // namespace Kelo::AppTests
