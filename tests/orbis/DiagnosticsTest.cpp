/*
 * Checks the diagnostics layer: how the application name is cut, how reports are formatted and
 * capped, how the threshold and channel list gate reports, how trace tags are read, and when debug
 * output reaches standard error. The fixture sends every debug output write into m_output, so
 * tests compare exact strings. Report settings are globals that outlive a test, so TearDown puts
 * them back.
 */
#include "orbis/Diagnostics.h"
#include "orbis/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kelo::Orbis;

namespace {
class DiagnosticsTest : public testing::Test {
protected:
  void SetUp() override
  {
    setDebugOutputCapture([this](std::string_view text) { m_output.emplace_back(text); });
  }
  void TearDown() override
  {
    setDebugOutputCapture({});
    reportChannels.clear();
    // Restores the threshold the other tests assume, so a test that lowers it cannot let level-1
    // reports leak into later tests.
    reportThreshold = 2;
  }
  std::vector<std::string> m_output;
};
} // namespace

TEST_F(DiagnosticsTest, ApplicationNameIsSetAndCut)
{
  EXPECT_EQ(applicationName(), "Kelomark");
  setApplicationName("VTR UPDATER");
  EXPECT_EQ(applicationName(), "VTR UPDATER");
  setApplicationName(std::string(300, 'n').c_str());
  // A 300-byte name is expected to come back as 255 bytes.
  EXPECT_EQ(applicationName().size(), 255u);
  // Cutting never leaves half a UTF-8 sequence.
  setApplicationName((std::string(254, 'n') + "\xC3\xA9").c_str());
  // 254 plain bytes plus a two-byte sequence make 256. The cut drops the whole sequence, leaving
  // 254 bytes rather than 255.
  EXPECT_EQ(applicationName(), std::string(254, 'n'));
  setApplicationName(nullptr);
  EXPECT_EQ(applicationName(), "");
  setApplicationName("Kelomark");
}

TEST_F(DiagnosticsTest, ReportMessageIsFormattedAndCut)
{
  reportMessage(2, "%s: Unsupported wTransferSize (%d)\n", "DFUDevice", 0);
  reportMessage(2, "%s", std::string(2000, 'x').c_str());
  ASSERT_EQ(m_output.size(), 2u);
  EXPECT_EQ(m_output[0], "DFUDevice: Unsupported wTransferSize (0)\n");
  // 2000 bytes come out as 1023, so one report is expected to be capped at 1023 characters.
  EXPECT_EQ(m_output[1], std::string(1023, 'x'));
}

TEST_F(DiagnosticsTest, ThresholdAndChannelsGateReports)
{
  EXPECT_TRUE(reportEnabled(2, "USBDevice"));
  EXPECT_FALSE(reportEnabled(1, "USBDevice")) << "threshold 2 hides level 1";
  reportThreshold = 1;
  // Level 1 passes only when the threshold allows it and its channel is also listed.
  EXPECT_FALSE(reportEnabled(1, "USBDevice")) << "level 1 also needs its channel";
  reportChannels = {"DFUDevice", "USBDevice"};
  EXPECT_TRUE(reportEnabled(1, "USBDevice"));
  EXPECT_FALSE(reportEnabled(1, "Other"));
}

TEST_F(DiagnosticsTest, TraceTagsAndLines)
{
  struct tCase {
    const char* tag;
    bool enabled;
    const char* line;
  };
  // A null, empty or bare "+" tag prints the text with no prefix. A "+name" tag prints name and a
  // colon first. A tag without the plus, or with "-", is off and prints nothing. trace adds the
  // newline itself.
  const tCase cases[] = {
      {nullptr, true, "text\n"}, {"", true, "text\n"},
      {"+", true, "text\n"},     {"+Orbis.VolumeInfo.rescanInternal", true, "Orbis.VolumeInfo.rescanInternal: text\n"},
      {"Orbis", false, nullptr}, {"-Orbis", false, nullptr},
  };
  for (const auto& c : cases) {
    m_output.clear();
    EXPECT_EQ(traceEnabled(c.tag), c.enabled) << (c.tag ? c.tag : "(null)");
    trace(c.tag, "text");
    if (c.line) {
      ASSERT_EQ(m_output.size(), 1u);
      EXPECT_EQ(m_output[0], c.line);
    } else {
      EXPECT_TRUE(m_output.empty());
    }
  }
}

TEST(DebugOutput, SilentWithoutTracerOrSwitch)
{
  ::unsetenv("KELO_DEBUG_OUTPUT");
  // Under a debugger the output is attached by design; the check only holds without one.
  testing::internal::CaptureStderr();
  // Read before reporting so the silence check can be skipped when a tracer is attached.
  const bool attached = debugOutputAttached();
  reportMessage(2, "quiet");
  const std::string written = testing::internal::GetCapturedStderr();
  if (!attached) {
    EXPECT_EQ(written, "");
  }

  ::setenv("KELO_DEBUG_OUTPUT", "1", 1);
  testing::internal::CaptureStderr();
  reportMessage(2, "loud %d\n", 7);
  // With the switch set, the formatted report reaches standard error exactly, with no tracer
  // attached.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "loud 7\n");
  ::unsetenv("KELO_DEBUG_OUTPUT");
}
