// Simulated units attached to a virtual machine's emulated xHCI controller, driven by the guest's
// own Linux kernel: vtr-devices and vtr-flash through usbfs, the kernel's HID driver, udevd and
// our udev rule. One boot runs every scenario (guest-init); each test reads its part of the
// guest's console or of a unit's event lines.

#include "tests/vm/GuestRun.h"
#include "tests/vm/GuestTranscript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>

namespace Kelo::VmTests {
namespace {

const std::vector<tBridgedUnit> kUnits = {
    // Updated from 1.8.0 to 1.8.7; no wait between blocks, so the download measures the emulated path.
    {"VTR61-0001", {"--model", "61", "--serial", "VTR61-0001", "--release", "1.8.0", "--poll-timeout", "0"}},
    // Announces a transfer size larger than the host can carry in one control transfer.
    {"VTR61-0002",
     {"--model", "61", "--serial", "VTR61-0002", "--release", "1.8.0", "--poll-timeout", "0", "--transfer-size",
      "8192"}},
    // Stops answering at the first block of the download.
    {"VTR61-0003",
     {"--model", "61", "--serial", "VTR61-0003", "--release", "1.8.0", "--fault", "no-answer=always:dnload"}},
    // Never answers DETACH, so the updater stays on its run-time DFU interface for a while.
    {"VTR61-0004",
     {"--model", "61", "--serial", "VTR61-0004", "--release", "1.8.0", "--fault", "no-answer=always:detach"}},
};

struct tEventLine {
  double ms = 0;
  std::string text;
};

// The lines of a unit's log that contain `text`, with their time stamps.
std::vector<tEventLine> linesWith(const std::string& log, const std::string& text)
{
  std::vector<tEventLine> found;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line))
    if (line.find(text) != std::string::npos)
      found.push_back({line.starts_with("t=") ? std::stod(line.substr(2)) : 0, line});
  return found;
}

class VmGuestTest : public ::testing::Test {
protected:
  // Every suite of this program derives from this one; the first to start boots the guest.
  static void SetUpTestSuite()
  {
    if (s_run)
      return;
    const std::filesystem::path folder = std::filesystem::path(KELO_GUEST_CACHE) / "last-run";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    s_run = std::make_unique<tGuestRun>(bootGuest(folder, kUnits));
    s_transcript = std::make_unique<GuestTranscript>(s_run->console);
    printTimeSplit();
  }

  void SetUp() override
  {
    if (s_run->qemuUnavailable)
      GTEST_SKIP() << s_run->failure;
  }

  static const std::string& logOf(const std::string& serial) { return s_run->bridgeLogs[serial]; }

  // Boot, update and throughput, for later changes to compare against.
  static void printTimeSplit()
  {
    const auto init = s_transcript->mark("init");
    const auto* update = s_transcript->section("update");
    // The first update's download, as the unit saw it begin and end.
    const auto begins = linesWith(logOf("VTR61-0001"), "event=download begin");
    const auto ends = linesWith(logOf("VTR61-0001"), "event=download end");
    if (!init || !update || begins.empty() || ends.empty())
      return;
    const double seconds = (ends.front().ms - begins.front().ms) / 1000;
    const double bytes = std::stod(ends.front().text.substr(ends.front().text.find("bytes=") + 6));
    std::printf("vm time split: guest boot to init %.1f s, update %.1f s (download of %.0f bytes in %.1f s: "
                "%.0f KiB/s through the emulated xHCI), whole run %.1f s\n",
                *init, update->end - update->begin, bytes, seconds, bytes / 1024 / seconds, s_run->wallSeconds);
  }

  static inline std::unique_ptr<tGuestRun> s_run;
  static inline std::unique_ptr<GuestTranscript> s_transcript;
};

TEST_F(VmGuestTest, GuestRunsEveryScenario)
{
  EXPECT_EQ(s_run->failure, "") << s_run->console;
}

struct tScenario {
  const char* name;
  int exitCode;
  std::vector<std::string> shown;  // lines (or parts of lines) the scenario's output must hold
  std::vector<std::string> absent; // and must not
};

void PrintTo(const tScenario& scenario, std::ostream* out)
{
  *out << scenario.name;
}

class VmScenarioTest : public VmGuestTest, public ::testing::WithParamInterface<tScenario> {};

TEST_P(VmScenarioTest, ShowsWhatTheRealKernelDid)
{
  const tScenario& scenario = GetParam();
  const tGuestSection* section = s_transcript->section(scenario.name);
  ASSERT_NE(section, nullptr) << "the guest never began " << scenario.name;
  ASSERT_TRUE(section->ended) << section->output;
  EXPECT_EQ(section->exitCode, scenario.exitCode) << section->output;
  for (const auto& text : scenario.shown)
    EXPECT_NE(section->output.find(text), std::string::npos) << "missing \"" << text << "\" in\n" << section->output;
  for (const auto& text : scenario.absent)
    EXPECT_EQ(section->output.find(text), std::string::npos) << "unexpected \"" << text << "\" in\n" << section->output;
}

INSTANTIATE_TEST_SUITE_P(
    Guest, VmScenarioTest,
    ::testing::Values(
        // Release and serial number read through usbfs by the libusb transport.
        tScenario{"list",
                  0,
                  {"ce1a:4c50  release 1.8.0  serial VTR61-0001  run-time  transport libusb",
                   "ce1a:4c50  release 1.8.0  serial VTR61-0002  run-time  transport libusb",
                   "ce1a:4c50  release 1.8.0  serial VTR61-0003  run-time  transport libusb"},
                  {}},
        // The kernel's own limit: the synchronous usbfs call refuses more than one page of data.
        tScenario{
            "usbfs-limit", 0, {"control 4096: ok", "control 4097: error EINVAL", "control 8192: error EINVAL"}, {}},
        // udevd applied our rule to the unit's add event.
        tScenario{"udev", 0, {"CURRENT_TAGS=:uaccess:"}, {}}, tScenario{"hid-before", 0, {"0:03:usbhid 1:fe:\n"}, {}},
        tScenario{"update", 0, {"in update mode, transfer size 4096", "the controller accepted the firmware"}, {}},
        // At one moment the HID driver held the keyboard interface and the updater the DFU interface.
        tScenario{"hid-during", 3, {"0:03:usbhid 1:fe:usbfs\n"}, {"0:03: "}},
        tScenario{"after", 0, {"ce1a:4c50  release 1.8.7  serial VTR61-0001  run-time  transport libusb"}, {}},
        tScenario{"cap", 0, {"in update mode, transfer size 4096", "the controller accepted the firmware"}, {}},
        tScenario{"silent", 4, {"the update failed, error -2"}, {}},
        // The same unit updated again once udevd has stopped.
        tScenario{"no-udevd", 0, {"in update mode, transfer size 4096", "the controller accepted the firmware"}, {}},
        tScenario{"kernel", 0, {}, {"did not claim interface", "Call Trace"}}),
    [](const ::testing::TestParamInfo<tScenario>& info) {
      std::string name = info.param.name;
      std::erase(name, '-');
      return name;
    });

// DETACH, re-enumeration in DFU mode with the DFU-mode product id, download, manifestation,
// reboot and re-enumeration in run-time mode with the release found in the image.
TEST_F(VmGuestTest, UpdatedUnitReEnumeratesAsDfuDeviceAndBackWithNewRelease)
{
  std::vector<std::string> plugs;
  for (const auto& line : linesWith(logOf("VTR61-0001"), "bridge event=connect"))
    plugs.push_back(line.text.substr(line.text.find("pid=")));
  // The update, then the update again without udevd.
  EXPECT_EQ(plugs, (std::vector<std::string>{"pid=4c50 release=0180", "pid=4c52 release=0180", "pid=4c50 release=0187",
                                             "pid=4c52 release=0187", "pid=4c50 release=0187"}))
      << logOf("VTR61-0001");
  EXPECT_FALSE(linesWith(logOf("VTR61-0001"), "event=image result=ok").empty()) << logOf("VTR61-0001");
}

TEST_F(VmGuestTest, BlocksOfAUnitAnnouncing8192StayWithinOnePage)
{
  const auto blocks = linesWith(logOf("VTR61-0002"), "request=DNLOAD");
  ASSERT_FALSE(blocks.empty()) << logOf("VTR61-0002");
  const std::regex length(" length=(\\d+) ");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(blocks.front().text, match, length));
  EXPECT_EQ(match[1], "4096");
  for (const auto& block : blocks) {
    ASSERT_TRUE(std::regex_search(block.text, match, length)) << block.text;
    EXPECT_LE(std::stoi(match[1]), 4096) << block.text;
  }
}

// A request the unit leaves unanswered is cancelled by the guest (its transfer unlinked through
// the emulated controller), not left to hang: mid-download, and at DETACH in run-time mode.
struct tSilence {
  const char* serial;
  const char* request; // as the unit logs it
  int requestCode;     // DFU 1.1 bRequest, as the bridge logs the cancelled transfer
};

class VmSilenceTest : public VmGuestTest, public ::testing::WithParamInterface<tSilence> {};

TEST_P(VmSilenceTest, UnansweredRequestIsCancelledThroughTheController)
{
  const std::string& log = logOf(GetParam().serial);
  const auto silences = linesWith(log, "outcome=no-answer");
  ASSERT_FALSE(silences.empty()) << log;
  EXPECT_NE(silences.front().text.find(std::string("request=") + GetParam().request + " "), std::string::npos) << log;
  EXPECT_FALSE(linesWith(log, "bridge event=cancel request=" + std::to_string(GetParam().requestCode)).empty()) << log;
}

INSTANTIATE_TEST_SUITE_P(Guest, VmSilenceTest,
                         ::testing::Values(tSilence{"VTR61-0003", "DNLOAD", 1}, tSilence{"VTR61-0004", "DETACH", 0}),
                         [](const ::testing::TestParamInfo<tSilence>& info) {
                           return std::string(info.param.request);
                         });

} // namespace
} // namespace Kelo::VmTests
