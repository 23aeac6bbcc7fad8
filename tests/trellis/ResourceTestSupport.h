#pragma once
// A temporary folder that may hold a skin, and a recorder of style error reports.

#include "trellis/ManagerContainer.h"
#include "trellis/style/StyleErrorListeners.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Kelo::Trellis::Test {

class ResourceTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // A container that looks for "skin" only in the temporary folder.
  std::shared_ptr<ManagerContainer> makeContainer(bool skinLookup);
  std::filesystem::path skin() const { return m_folder / "skin"; }
  std::filesystem::path folder() const { return m_folder; }
  // Reports received since the last call.
  std::vector<std::string> takeReports();

private:
  std::filesystem::path m_folder;
  uint64_t m_listener = 0;
  std::vector<std::string> m_reports;
};

} // namespace Kelo::Trellis::Test
