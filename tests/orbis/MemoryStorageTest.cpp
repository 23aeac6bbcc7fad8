/*
 * Tests MemoryStorage, a storage over a byte buffer. The buffer is either attached (read-only for
 * const bytes, writable otherwise) or created and grown by a step or a factor. Also tests
 * ResourceStorage, which wraps an inner storage and follows its state. The tests pin these state
 * rules: eGood inside the data, eEnd exactly at the end, eFailed after a short transfer, a bad
 * seek or a refused write. Only an absolute seek clears eFailed. hundredBytes makes each byte
 * equal to its offset, 0 to 99, so a read value shows where it came from.
 */
#include "orbis/MemoryStorage.h"
#include "orbis/ResourceStorage.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

using namespace Kelo::Orbis;

namespace {
std::array<uint8_t, 100> hundredBytes()
{
  std::array<uint8_t, 100> bytes{};
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}
} // namespace

TEST(MemoryStorage, AttachRefusesNullAndOpensForReading)
{
  MemoryStorage storage;
  EXPECT_FALSE(storage.attach(static_cast<const void*>(nullptr), 10));
  EXPECT_EQ(storage.state(), IStorage::eClosed);
  auto bytes = hundredBytes();
  ASSERT_TRUE(storage.attach(bytes.data(), bytes.size()));
  EXPECT_EQ(storage.mode(), IStorage::eRead);
  EXPECT_EQ(storage.state(), IStorage::eGood);
  EXPECT_EQ(storage.tell(), 0);
}

TEST(MemoryStorage, ReadPastTheEndReturnsWhatRemainsAndFails)
{
  auto bytes = hundredBytes();
  MemoryStorage storage;
  storage.attach(bytes.data(), bytes.size());
  storage.seek(95, IStorage::eBegin);
  uint8_t out[10] = {};
  // From offset 95 only 5 of the 10 bytes remain, so the read returns 95 through 99.
  EXPECT_EQ(storage.read(out, 10), 5u);
  EXPECT_EQ(out[0], 95);
  EXPECT_EQ(out[4], 99);
  EXPECT_EQ(storage.state(), IStorage::eFailed);
  // The failed state blocks further transfers until an absolute seek.
  EXPECT_EQ(storage.read(out, 1), 0u);
  // A relative seek is ignored while failed, so the position stays 100.
  storage.seek(-10, IStorage::eCurrent);
  EXPECT_EQ(storage.tell(), 100);
  // Seeking from the end counts as absolute: it clears the failure and lands on 90.
  storage.seek(-10, IStorage::eFromEnd);
  EXPECT_EQ(storage.state(), IStorage::eGood);
  EXPECT_EQ(storage.tell(), 90);
}

TEST(MemoryStorage, ReadingExactlyTheRestReachesTheEndThenFails)
{
  auto bytes = hundredBytes();
  MemoryStorage storage;
  storage.attach(bytes.data(), bytes.size());
  storage.seek(90, IStorage::eBegin);
  uint8_t out[10];
  // Stopping exactly at 100 gives eEnd. Only the next read, which gets nothing, fails.
  EXPECT_EQ(storage.read(out, 10), 10u);
  EXPECT_EQ(storage.state(), IStorage::eEnd);
  EXPECT_EQ(storage.read(out, 1), 0u);
  EXPECT_EQ(storage.state(), IStorage::eFailed);
}

TEST(MemoryStorage, SeekOutsideTheBufferFailsAndKeepsThePosition)
{
  auto bytes = hundredBytes();
  MemoryStorage storage;
  storage.attach(bytes.data(), bytes.size());
  storage.seek(40, IStorage::eBegin);
  // 101 lies past the 100-byte end, so the seek fails and position 40 is kept.
  storage.seek(101, IStorage::eBegin);
  EXPECT_EQ(storage.state(), IStorage::eFailed);
  EXPECT_EQ(storage.tell(), 40);
  // Offset 0 from the end lands on the end itself, hence eEnd.
  storage.seek(0, IStorage::eFromEnd);
  EXPECT_EQ(storage.state(), IStorage::eEnd);
  storage.seek(-101, IStorage::eFromEnd);
  EXPECT_EQ(storage.state(), IStorage::eFailed);
  // 7 names no known origin, so the seek fails.
  storage.seek(0, 7);
  EXPECT_EQ(storage.state(), IStorage::eFailed);
}

TEST(MemoryStorage, WritePastTheEndOfAttachedBytesWritesWhatFits)
{
  auto bytes = hundredBytes();
  MemoryStorage storage;
  // The non-const cast selects the writable attach. Attached bytes do not grow, so 5 bytes at 97
  // store only 3.
  storage.attach(static_cast<void*>(bytes.data()), bytes.size());
  storage.seek(97, IStorage::eBegin);
  const uint8_t in[5] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4};
  EXPECT_EQ(storage.write(in, 5), 3u);
  EXPECT_EQ(storage.state(), IStorage::eFailed);
  EXPECT_EQ(bytes[97], 0xA0);
  EXPECT_EQ(bytes[99], 0xA2);
}

TEST(MemoryStorage, ReadOnlyBytesAreNeverWritten)
{
  const auto bytes = hundredBytes();
  MemoryStorage storage;
  // Const bytes are attached read-only.
  storage.attach(static_cast<const void*>(bytes.data()), bytes.size());
  const uint8_t in = 0xFF;
  EXPECT_EQ(storage.write(&in, 1), 0u);
  EXPECT_EQ(storage.state(), IStorage::eFailed);
  EXPECT_EQ(bytes[0], 0);
}

// initialSize bytes are written first, then count bytes at position. step, factor and fixed go to
// create. expectedSize is what size() reports after the write.
struct tGrowthCase {
  friend void PrintTo(const tGrowthCase& c, std::ostream* out) { *out << c.name; }
  const char* name;
  size_t initialSize, step;
  float factor;
  bool fixed;
  size_t position, count;
  size_t expectedWritten, expectedSize;
  uint32_t expectedState;
};

class MemoryStorageGrowth : public testing::TestWithParam<tGrowthCase> {};

TEST_P(MemoryStorageGrowth, GrowsAsConfigured)
{
  const auto& c = GetParam();
  MemoryStorage storage;
  storage.create(c.initialSize, c.step, c.factor, c.fixed);
  // Each byte holds the low byte of its offset, so the check below can find bytes lost in a
  // reallocation.
  for (size_t i = 0; i < c.initialSize; ++i) {
    const auto byte = static_cast<uint8_t>(i);
    storage.write(&byte, 1);
  }
  storage.seek(static_cast<int64_t>(c.position), IStorage::eBegin);
  std::vector<uint8_t> data(c.count, 0x5A);
  EXPECT_EQ(storage.write(data.data(), data.size()), c.expectedWritten);
  EXPECT_EQ(storage.size(), c.expectedSize);
  EXPECT_EQ(storage.state(), c.expectedState);
  // Bytes before the write position survive a reallocation.
  for (size_t i = 0; i < std::min(c.position, c.initialSize); ++i)
    ASSERT_EQ(storage.data()[i], static_cast<uint8_t>(i)) << i;
}

// Expected sizes are worked out here. For StepRoundsUp, 150 needed bytes round up to 192, three
// steps of 64. For StepExactFitEnds, 128 needed is exactly 128, and the write stops at the end, so
// eEnd. For FactorRepeats, 300 needed grows 100 to 150, 225, then 338. For FixedRefuses, only 6 of
// 10 fit below 16. NoStepNoFactorRefuses cannot grow and writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryStorageGrowth,
    testing::Values(tGrowthCase{"StepOneByteAtTheEnd", 4096, 4096, 0, false, 4096, 1, 1, 8192, IStorage::eGood},
                    tGrowthCase{"StepRoundsUp", 100, 64, 0, false, 50, 100, 100, 192, IStorage::eGood},
                    tGrowthCase{"StepExactFitEnds", 64, 64, 0, false, 64, 64, 64, 128, IStorage::eEnd},
                    tGrowthCase{"FactorRepeats", 100, 0, 0.5f, false, 100, 200, 200, 338, IStorage::eGood},
                    tGrowthCase{"FactorFromEmptyStartsSomewhere", 0, 0, 1.0f, false, 0, 1000, 1000, 1024,
                                IStorage::eGood},
                    tGrowthCase{"FixedRefuses", 16, 64, 0, true, 10, 10, 6, 16, IStorage::eFailed},
                    tGrowthCase{"NoStepNoFactorRefuses", 16, 0, 0, false, 16, 1, 0, 16, IStorage::eFailed}),
    [](const auto& info) { return info.param.name; });

TEST(ResourceStorage, ForwardsAndMirrorsTheInnerState)
{
  const auto bytes = hundredBytes();
  ResourceStorage storage;
  ASSERT_TRUE(storage.attach(bytes.data(), bytes.size()));
  EXPECT_EQ(storage.mode(), IStorage::eRead);
  storage.seek(98, IStorage::eBegin);
  uint8_t out[4];
  EXPECT_EQ(storage.read(out, 4), 2u);
  EXPECT_EQ(storage.state(), IStorage::eFailed);
  // The wrapper's state goes into and out of failure together with its inner storage.
  EXPECT_EQ(storage.inner()->state(), IStorage::eFailed);
  storage.seek(0, IStorage::eBegin);
  EXPECT_EQ(storage.state(), IStorage::eGood);
  storage.close();
  EXPECT_FALSE(storage.isOpen());
  EXPECT_EQ(storage.tell(), -1);
}
