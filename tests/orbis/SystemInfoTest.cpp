/*
 * Exercises the system-information helpers against fixed inputs: locale names mapped to a language
 * and its three-letter code, processor vendor strings, kernel release strings split into numbers,
 * mount-table text parsed into entries and drive kinds, a VolumeList rescanning from a provider on
 * its worker thread, and the Init_Orbis/Exit_Orbis lifecycle. Each case table pairs an input with
 * the result the function must give.
 */
#include "orbis/SystemInfo.h"
#include "orbis/Diagnostics.h"
#include "orbis/Init.h"
#include "orbis/Language.h"
#include "orbis/linux/MountTable.h"

#include <gtest/gtest.h>

using namespace Kelo::Orbis;

TEST(SystemInfoTest, LanguagesOfLocaleNames)
{
  // Language and code can disagree: "pt_BR.UTF-8" yields eOtherLanguage with code "ENG", and both
  // "C" and the empty locale fall back to English.
  struct {
    const char* locale;
    eLanguage language;
    const char* codeText;
  } cases[] = {
      {"it_IT.UTF-8", eItalian, "ITA"},  {"de_DE", eGerman, "DEU"},       {"fr", eFrench, "FRA"},
      {"ja_JP.eucJP", eJapanese, "JPN"}, {"es_ES@euro", eSpanish, "SPA"}, {"pt_BR.UTF-8", eOtherLanguage, "ENG"},
      {"en_GB", eEnglish, "ENG"},        {"C", eEnglish, "ENG"},          {"", eEnglish, "ENG"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(languageForLocale(c.locale), c.language) << c.locale;
    EXPECT_EQ(languageCodeForLocale(c.locale), c.codeText) << c.locale;
  }
  // Pins the numeric values, so eItalian (6) follows eOtherLanguage (5) instead of sitting among
  // the other named languages.
  EXPECT_EQ(int(eItalian), 6);
  EXPECT_EQ(int(eOtherLanguage), 5);
}

TEST(SystemInfoTest, ProcessorVendorsAndKernelReleases)
{
  EXPECT_EQ(processorVendorText("AuthenticAMD"), "AuthenticAMD");
  EXPECT_EQ(processorVendorText("GenuineIntel"), "GenuineIntel");
  // Only exact matches are recognised: a different vendor string and a string one character short
  // both give the fallback text.
  EXPECT_EQ(processorVendorText("HygonGenuine"), "<Unkown>");
  EXPECT_EQ(processorVendorText("GenuineInte"), "<Unkown>");

  struct {
    const char* release;
    uint32_t major, minor, build;
  } releases[] = {
      {"6.1.0-18-amd64", 6, 1, 0}, {"5.10.123", 5, 10, 123}, {"7", 7, 0, 0}, {"abc", 0, 0, 0}, {"4.19-rc1", 4, 19, 0},
  };
  for (const auto& r : releases) {
    // Outputs start at 99 so each case proves parseOsRelease writes all three, e.g. "7" gives
    // 7,0,0, "abc" gives 0,0,0 and "4.19-rc1" stops at the dash with 4,19,0.
    uint32_t major = 99, minor = 99, build = 99;
    parseOsRelease(r.release, major, minor, build);
    EXPECT_EQ(major, r.major) << r.release;
    EXPECT_EQ(minor, r.minor) << r.release;
    EXPECT_EQ(build, r.build) << r.release;
  }
}

TEST(SystemInfoTest, MountTableEntriesAndVolumeKinds)
{
  // Fields after " - " give file system and source; the line without that separator is dropped, so
  // seven lines give six entries, and the octal escape \040 in a mount point becomes a space.
  const char* table = "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
                      "30 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
                      "41 30 0:40 / /media/My\\040Stick rw master:3 shared:9 - vfat /dev/sdz1 rw\n"
                      "42 30 0:41 / /srv/share rw - nfs4 server:/export rw\n"
                      "broken line without separator\n"
                      "43 30 0:42 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                      "44 30 11:0 / /media/cdrom ro - iso9660 /dev/sr9 ro";
  const auto entries = DETAIL::parseMounts(table);
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[2].mountPoint, "/media/My Stick");
  EXPECT_EQ(entries[2].fileSystem, "vfat");
  EXPECT_EQ(entries[2].source, "/dev/sdz1");
  EXPECT_EQ(entries[3].source, "server:/export");

  // Kinds by index: proc unknown, ext4 fixed, vfat under /media still fixed, nfs4 remote, tmpfs a
  // RAM disk, iso9660 optical.
  const eDriveType expected[] = {eDriveUnknown, eDriveFixed, eDriveFixed, eDriveRemote, eDriveRamDisk, eDriveOptical};
  for (size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(DETAIL::driveTypeOf(entries[i]), expected[i]) << entries[i].mountPoint;
}

TEST(VolumeListTest, RescansOnTheWorkerAndKeysByMountPoint)
{
  std::vector<tVolume> present{{"/mnt/b", "/dev/sdb1", "ext4", eDriveFixed}};
  std::mutex presentMutex;
  // The provider runs on the list's worker while the test edits `present`, so it returns a copy
  // taken under the mutex.
  VolumeList list([&] {
    std::lock_guard lock(presentMutex);
    return present;
  });
  EXPECT_TRUE(list.volumes().empty()); // nothing scanned before the first request

  list.requestRescan();
  ASSERT_TRUE(list.waitUntilCurrent(10000));
  tVolume found;
  ASSERT_TRUE(list.find("/mnt/b", found));
  EXPECT_EQ(found.device, "/dev/sdb1");

  {
    std::lock_guard lock(presentMutex);
    present.push_back({"/mnt/a", "/dev/sdc1", "vfat", eDriveRemovable});
  }
  list.requestRescan();
  // Two requests before one wait: the list must end up reflecting the latest provider state.
  list.requestRescan();
  ASSERT_TRUE(list.waitUntilCurrent(10000));
  const auto volumes = list.volumes();
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(volumes[0].mountPoint, "/mnt/a"); // in mount-point order
  EXPECT_FALSE(list.find("/mnt/c", found));
}

TEST(InitOrbisTest, NullNameThenShutdown)
{
  // A copy, restored at the end: initialising changes the name the reference shows.
  const std::string previous = applicationName(); // NOLINT(performance-unnecessary-copy-initialization)
  // A null name is accepted and leaves the application name empty.
  ASSERT_TRUE(Init_Orbis(nullptr));
  EXPECT_TRUE(initialised());
  EXPECT_FALSE(shuttingDown());
  EXPECT_EQ(applicationName(), "");
  EXPECT_EQ(initialisingThread(), std::this_thread::get_id());
  ASSERT_NE(volumeList(), nullptr);
  // Initialisation creates the volume list, whose first scan must complete within the limit.
  EXPECT_TRUE(volumeList()->waitUntilCurrent(10000));
  EXPECT_EQ(fileTypeDescriptions().front().name, "All Files");

  // After Exit_Orbis, shuttingDown() stays true and the volume list is gone.
  Exit_Orbis();
  EXPECT_FALSE(initialised());
  EXPECT_TRUE(shuttingDown());
  EXPECT_EQ(volumeList(), nullptr);
  setApplicationName(previous.c_str());
}

TEST(InitOrbisTest, SecondInitialisationIsFatal)
{
  // EXPECT_EXIT runs the block in a child process; the second Init_Orbis must end it with exit
  // code 1 and a matching message.
  EXPECT_EXIT(
      {
        Init_Orbis("VTR UPDATER");
        Init_Orbis("VTR UPDATER");
      },
      testing::ExitedWithCode(1), "Error orbis.src.Common.Init_Orbis:65");
}
