#include "app/UpdaterAppInfo.h"
#include "app/VTRUpdaterUpgradeLogic.h"
#include "app/VersionResource.h"

#include <gtest/gtest.h>

using namespace Kelo;

TEST(VersionResourceTest, KeysOfTheResourceText)
{
  const char* text = "ProductName=VTR Updater\r\nFileVersion=3.25.1\nEmpty=\nFileVersionX=1";
  EXPECT_EQ(versionStringOf(text, "FileVersion"), "3.25.1");
  EXPECT_EQ(versionStringOf(text, "ProductName"), "VTR Updater");
  EXPECT_EQ(versionStringOf(text, "Empty"), std::nullopt);
  EXPECT_EQ(versionStringOf(text, "File"), std::nullopt);
  EXPECT_EQ(versionStringOf("", "FileVersion"), std::nullopt);
}

// This program embeds a version resource that says 9.8.7-test; one without it keeps 3.24.0.
TEST(UpdaterAppInfoTest, TextsVersionAndBoundOperations)
{
  VTRUpdaterUpgradeLogic logic;
  UpdaterAppInfo info(logic);
#ifdef KELO_TEST_VERSION
  EXPECT_EQ(info.version, KELO_TEST_VERSION);
#else
  EXPECT_EQ(info.version, "3.24.0");
#endif
  EXPECT_EQ(info.windowTitle, "VTR Updater");
  EXPECT_EQ(info.headline, "VANTOR UPDATER");
  EXPECT_EQ(info.contributors5, "");
  EXPECT_EQ(info.instanceKey.rfind("VTRUpdater-", 0), 0u);
  EXPECT_EQ(info.instanceKey.size(), 11u + 36u);

  // Every operation is bound to the logic: nothing runs, nothing is in update mode.
  EXPECT_FALSE(info.isUpdateRunning());
  std::atomic<int32_t> cell{0};
  EXPECT_FALSE(info.startUpdate(cell));
  EXPECT_EQ(cell.load(), VTRUpdaterUpgradeLogic::eNotInUpdateMode);
  info.stopUpdate();
  info.windowCreated(nullptr);
}
