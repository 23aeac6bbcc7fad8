// The simulator's command line: every fault is reachable from it.

#include "tools/vtr-device-sim/UnitConfig.h"
#include "tools/vtr-device-sim/FirmwareRelease.h"

#include <gtest/gtest.h>

namespace Kelo::DeviceSim {
namespace {

using Driver::Dfu::eRequest;
using Driver::Dfu::eStatus;

// Each case pairs a text with the packed release it must give, or with no value when the text is
// refused.
TEST(FirmwareRelease, ParsesAndFormats)
{
  struct tCase {
    const char* text;
    std::optional<uint16_t> release;
  };
  // A release packs as major in the high byte, then minor and patch as one nibble each: 26.0.15
  // gives 0x1A, 0x0 and 0xF, so 0x1A0F. Hence 255.15.15 is the largest value, while a minor of 16
  // or a major of 256 is refused. Surrounding whitespace is accepted, but a missing or extra part,
  // an empty part or a prefix is not.
  const tCase cases[] = {{"1.8.7", 0x0187},         {" 1.8.7\n", 0x0187},     {"2.1.0", 0x0210},
                         {"26.0.15", 0x1A0F},       {"255.15.15", 0xFFFF},    {"1.16.0", std::nullopt},
                         {"256.0.0", std::nullopt}, {"1.8", std::nullopt},    {"1.8.7.1", std::nullopt},
                         {"1..7", std::nullopt},    {"v1.8.7", std::nullopt}, {"", std::nullopt}};
  for (const auto& c : cases)
    EXPECT_EQ(parseRelease(c.text), c.release) << c.text;
  // releaseText is the reverse of the packing, giving the dotted form without padding.
  EXPECT_EQ(releaseText(0x0187), "1.8.7");
  EXPECT_EQ(releaseText(0x1A0F), "26.0.15");
}

// Every unit option and fault is given in one call, and each must land in its own field of the
// config.
TEST(UnitConfig, FaultsFromTheCommandLine)
{
  UnitConfig unit;
  std::string error;
  // On failure, error holds the message that is streamed next to the assertion.
  ASSERT_TRUE(parseUnit({"--model",
                         "88",
                         "--serial",
                         "X-1",
                         "--release",
                         "1.8.6",
                         "--transfer-size",
                         "8192",
                         "--fault",
                         "detach-refused",
                         "--fault",
                         "no-reappear",
                         "--fault",
                         "error-at-block=7:6",
                         "--fault",
                         "no-answer=once:getstatus",
                         "--fault",
                         "disconnect-at-block=3",
                         "--fault",
                         "reboot-release=2.0.1",
                         "--fault",
                         "slow-reboot=45000",
                         "--fault",
                         "slow-check=700",
                         "--fault",
                         "access-denied",
                         "--strict",
                         "--manifestation-tolerant",
                         "--no-will-detach",
                         "--poll-timeout",
                         "5000",
                         "--dfu-mode"},
                        unit, error))
      << error;
  EXPECT_EQ(unit.productId(), 0x4C60);
  EXPECT_EQ(unit.serialNumber(), "X-1");
  EXPECT_EQ(unit.release, 0x0186);
  EXPECT_EQ(unit.dfu.transferSize, 8192);
  EXPECT_TRUE(unit.dfu.detachRefused);
  EXPECT_TRUE(unit.neverReappear);
  EXPECT_TRUE(unit.accessDenied);
  // "error-at-block=7:6" splits at the colon into the block number and the DFU status the unit
  // reports there.
  EXPECT_EQ(unit.dfu.errorAtBlock, 7u);
  EXPECT_EQ(unit.dfu.errorStatus, eStatus::eErrProg);
  // "no-answer=" takes when the unit stays silent (once or always), then optionally ":" and the
  // request it stays silent to.
  EXPECT_EQ(unit.noAnswer.when, tNoAnswerFault::eWhen::eOnce);
  EXPECT_EQ(unit.noAnswer.request, eRequest::eGetStatus);
  EXPECT_EQ(unit.dfu.disconnectAtBlock, 3u);
  EXPECT_EQ(unit.dfu.rebootRelease, 0x0201);
  // The numbers for slow-reboot, slow-check, replug-after and the poll timeout are milliseconds.
  EXPECT_EQ(unit.rebootDelay, std::chrono::milliseconds(45000));
  EXPECT_EQ(unit.dfu.checkTimeMs, 700u);
  EXPECT_TRUE(unit.dfu.strict);
  EXPECT_TRUE(unit.dfu.manifestationTolerant);
  EXPECT_FALSE(unit.dfu.willDetach);
  EXPECT_EQ(unit.dfu.pollTimeoutMs, 5000u);
  EXPECT_TRUE(unit.startInDfuMode);

  // A second parse checks the defaults. A no-answer fault without a request leaves the request
  // empty, a transfer size of 0 is accepted, and a unit given no serial gets the model-61 default
  // serial.
  UnitConfig always;
  ASSERT_TRUE(parseUnit({"--fault", "no-answer=always", "--transfer-size", "0"}, always, error)) << error;
  EXPECT_EQ(always.noAnswer.when, tNoAnswerFault::eWhen::eAlways);
  EXPECT_FALSE(always.noAnswer.request);
  EXPECT_FALSE(always.accessDenied);
  EXPECT_EQ(always.dfu.transferSize, 0);
  EXPECT_EQ(always.serialNumber(), "VTR61-0001");

  UnitConfig stuck;
  // "@2048" after the request sets the block from which the no-answer fault starts.
  ASSERT_TRUE(parseUnit({"--fault", "no-answer=always:getstate@2048", "--fault", "busy-forever-at-block=9", "--fault",
                         "manifest-forever", "--fault", "replug-after=1500"},
                        stuck, error))
      << error;
  EXPECT_EQ(stuck.noAnswer.when, tNoAnswerFault::eWhen::eAlways);
  EXPECT_EQ(stuck.noAnswer.request, eRequest::eGetState);
  EXPECT_EQ(stuck.noAnswer.fromBlock, 2048u);
  EXPECT_EQ(stuck.dfu.busyForeverAtBlock, 9u);
  EXPECT_TRUE(stuck.dfu.manifestForever);
  EXPECT_EQ(stuck.replugAfterDisconnect, std::chrono::milliseconds(1500));
}

TEST(UnitConfig, BadArgumentsAreReported)
{
  // Each list is refused on its own: an unknown model or fault, an out-of-range value, a
  // non-number, a fault that takes no value given one, or an option missing its value.
  const std::vector<std::vector<std::string>> bad{{"--model", "50"},
                                                  {"--release", "1.8"},
                                                  {"--transfer-size", "65536"},
                                                  {"--fault", "error-at-block=x"},
                                                  {"--fault", "error-at-block=1:16"},
                                                  {"--fault", "no-answer=sometimes"},
                                                  {"--fault", "no-answer=once:upload"},
                                                  {"--fault", "no-answer=once@x"},
                                                  {"--fault", "manifest-forever=1"},
                                                  {"--fault", "replug-after=soon"},
                                                  {"--fault", "melt"},
                                                  {"--fault", "slow-check=-1"},
                                                  {"--fault", "access-denied=yes"},
                                                  {"--serial"},
                                                  {"--bogus"}};
  // A fresh config for each case keeps one case from inheriting another's fields, and every
  // refusal must leave a message.
  for (const auto& arguments : bad) {
    UnitConfig unit;
    std::string error;
    EXPECT_FALSE(parseUnit(arguments, unit, error)) << arguments.front();
    EXPECT_FALSE(error.empty()) << arguments.front();
  }
}

// Options after a --model belong to that unit until the next --model, so "A" is the serial of the
// first unit and --dfu-mode applies only to the second.
TEST(UnitConfig, EachModelStartsAUnit)
{
  tSimOptions options;
  std::string error;
  ASSERT_TRUE(parseArguments({"--bus", "/tmp/x", "--log", "/tmp/x.log", "--no-request-lines", "--model", "49",
                              "--serial", "A", "--model", "61", "--dfu-mode"},
                             options, error))
      << error;
  EXPECT_EQ(options.busFolder, "/tmp/x");
  EXPECT_EQ(options.logFile, "/tmp/x.log");
  EXPECT_FALSE(options.logRequests);
  ASSERT_EQ(options.units.size(), 2u);
  EXPECT_EQ(options.units[0].serialNumber(), "A");
  EXPECT_FALSE(options.units[0].startInDfuMode);
  EXPECT_EQ(options.units[1].model, 61);
  EXPECT_TRUE(options.units[1].startInDfuMode);
  // A unit option before any --model is refused, and so is a command line that starts no unit at
  // all.
  tSimOptions unitOptionFirst;
  EXPECT_FALSE(parseArguments({"--serial", "A"}, unitOptionFirst, error));
  tSimOptions none;
  EXPECT_FALSE(parseArguments({"--quiet"}, none, error));
}

TEST(UnitConfig, ReadyDescriptorIsNotOneOfTheStandardStreams)
{
  struct tCase {
    const char* value;
    int expected; // -1: refused
  };
  // The ready descriptor must be a number of 3 or more: 0 to 2 are the standard streams, so they
  // are refused along with negatives, non-numbers and the empty text.
  for (const auto& [value, expected] :
       {tCase{"3", 3}, tCase{"9", 9}, tCase{"2", -1}, tCase{"0", -1}, tCase{"-4", -1}, tCase{"x", -1}, tCase{"", -1}}) {
    tSimOptions options;
    std::string error;
    const bool parsed = parseArguments({"--ready-fd", value, "--model", "61"}, options, error);
    EXPECT_EQ(parsed, expected >= 0) << value;
    if (parsed) {
      EXPECT_EQ(options.readyFd, expected) << value;
    }
  }
  tSimOptions missing;
  std::string error;
  // --ready-fd as the last argument, with no value after it, is refused.
  EXPECT_FALSE(parseArguments({"--model", "61", "--ready-fd"}, missing, error));
}

} // namespace
} // namespace Kelo::DeviceSim
