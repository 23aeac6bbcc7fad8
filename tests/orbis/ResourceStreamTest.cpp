/*
 * Tests resource lookup in the running program and the streams built on it. findResource matches
 * type and name in any letter case, or a number. moduleFilePath and moduleOfAddress are checked
 * for the program and a shared library. A zero-byte resource, a large page-aligned resource and
 * ResourceStream, which reads resource bytes through a read-only storage, are covered too.
 * Resources given to registerLinkedResource are found when the module has none by that name. A
 * failed lookup is reported only on the ResourceStream channel at level 1.
 */
#include "orbis/ResourceStream.h"
#include "orbis/DebugOutput.h"
#include "orbis/Diagnostics.h"
#include "orbis/Resources.h"

#include "Pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Kelo::Orbis;

TEST(Resources, FoundByTypeAndNameInAnyLetterCase)
{
  for (const char* name : {"hello.txt", "HELLO.TXT", "Hello.Txt"}) {
    for (const char* type : {"TEXT", "text"}) {
      const auto bytes = findResource(programModule(), type, name);
      ASSERT_TRUE(bytes) << type << "/" << name;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()), "Hello, resources.\n");
    }
  }
  // Type and name must both match, and a name without its extension is a different name.
  EXPECT_FALSE(findResource(programModule(), "PICTURE", "hello.txt"));
  EXPECT_FALSE(findResource(programModule(), "TEXT", "hello"));
  // A null module finds nothing.
  EXPECT_FALSE(findResource(nullptr, "TEXT", "hello.txt"));
}

TEST(Resources, ModuleFilePathOfTheProgramAndOfASharedObject)
{
  // The program's path comes from the kernel, not from argv[0], so it is absolute and real.
  const std::filesystem::path program = moduleFilePath(programModule());
  EXPECT_TRUE(program.is_absolute());
  EXPECT_EQ(program.filename(), "orbis_tests");
  EXPECT_TRUE(std::filesystem::is_regular_file(program));

  // A function of the maths library lives in a shared object of its own name.
  const std::filesystem::path library = moduleFilePath(moduleOfAddress(reinterpret_cast<const void*>(&::cbrt)));
  EXPECT_NE(library.filename().string().find("libm"), std::string::npos) << library;
  EXPECT_TRUE(library.is_absolute());

  // A null module gives an empty path.
  EXPECT_TRUE(moduleFilePath(nullptr).empty());
}

TEST(Resources, ZeroByteResourceIsFoundAndEmpty)
{
  const auto bytes = findResource(programModule(), "text", "EMPTY.BIN");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 0u);

  ResourceStream stream;
  ASSERT_TRUE(stream.open(programModule(), "empty.bin", "TEXT"));
  EXPECT_EQ(stream.storage()->state(), IStorage::eGood);
  char byte;
  EXPECT_EQ(stream.storage()->read(&byte, 1), 0u);
  EXPECT_EQ(stream.storage()->state(), IStorage::eFailed);
}

TEST(Resources, LargeResourceIsPageAlignedAndIntact)
{
  const auto bytes = findResource(programModule(), "fwpl", "PAYLOAD");
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 6291459u);
  // The data pointer is expected to sit on a 4096-byte boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes->data()) % 4096, 0u);
  // Every byte is compared with patternByte at its offset, so a shifted or missing block stops at
  // its first wrong byte.
  for (size_t offset = 0; offset < bytes->size(); ++offset)
    ASSERT_EQ(static_cast<unsigned char>((*bytes)[offset]), Kelo::Test::patternByte(offset)) << offset;
}

TEST(Resources, NumberedResource)
{
  EXPECT_TRUE(findResource(programModule(), "ICON", 1));
  EXPECT_FALSE(findResource(programModule(), "ICON", 2));
  // A numbered resource has no name to be found by.
  EXPECT_FALSE(findResource(programModule(), "ICON", "#1"));
  // A numbered resource is found only by its number, not by any spelling of it.
  EXPECT_FALSE(findResource(programModule(), "ICON", "1"));
}

TEST(Resources, ProgramModuleIsTheModuleOfTheProgramsCode)
{
  EXPECT_NE(programModule(), nullptr);
  // The module holding programModule's own code is the program module, and repeated calls give the
  // same handle.
  EXPECT_EQ(programModule(), moduleOfAddress(reinterpret_cast<const void*>(&programModule)));
  EXPECT_EQ(programModule(), programModule());
}

TEST(ResourceStream, ReadsTheResourceThroughItsStorage)
{
  auto stream = std::make_shared<ResourceStream>();
  ASSERT_TRUE(stream->open(programModule(), "Hello.txt", "Text"));
  IStorage& storage = *stream->storage();
  EXPECT_EQ(storage.mode(), IStorage::eRead);
  storage.seek(0, IStorage::eFromEnd);
  // Seeking to the end puts the position at 18, the length of the text with its newline.
  EXPECT_EQ(storage.tell(), 18);
  storage.seek(7, IStorage::eBegin);
  char text[9] = {};
  // Offset 7 is where the word "resources" begins.
  EXPECT_EQ(storage.read(text, 9), 9u);
  EXPECT_STREQ(std::string(text, 9).c_str(), "resources");
  // Writing into resource bytes is refused, never attempted.
  EXPECT_EQ(storage.write("x", 1), 0u);
  EXPECT_EQ(storage.state(), IStorage::eFailed);
}

namespace {
// Collects the debug output and puts the report settings back however the test ends.
class ResourceStreamReports : public testing::Test {
protected:
  void SetUp() override
  {
    setDebugOutputCapture([this](std::string_view text) { m_reports.emplace_back(text); });
  }
  void TearDown() override
  {
    setDebugOutputCapture({});
    reportChannels.clear();
    reportThreshold = 2;
  }
  std::vector<std::string> m_reports;
};
} // namespace

TEST_F(ResourceStreamReports, FallsBackToLinkedResourcesThenReportsOnItsChannelOnly)
{
  static const char linked[] = "linked bytes";
  // sizeof minus 1 drops the terminating null. The second entry, registered as "7", keeps only the
  // first 6 bytes, which is what the numbered lookup for 7 reads below.
  registerLinkedResource("Linked.Style", ResourceBytes(reinterpret_cast<const std::byte*>(linked), sizeof linked - 1));
  registerLinkedResource("7", ResourceBytes(reinterpret_cast<const std::byte*>(linked), 6));

  ResourceStream byName, byNumber, onlyLinked;
  // Linked names match in any letter case, and these calls find them whatever type is asked for.
  EXPECT_TRUE(byName.open(programModule(), "linked.style", "STYLESHEET"));
  EXPECT_TRUE(byNumber.open(programModule(), 7, "PICTURE"));
  EXPECT_TRUE(onlyLinked.openLinked("LINKED.STYLE"));
  char text[6];
  EXPECT_EQ(byNumber.storage()->read(text, 6), 6u);
  EXPECT_EQ(std::string(text, 6), "linked");

  struct tMiss {
    std::function<bool(ResourceStream&)> open;
    const char* message;
  };
  // Each message names the missing resource, and a numbered one as type and number.
  const tMiss misses[] = {
      {[](ResourceStream& s) { return s.open(programModule(), "missing.png", "PICTURE"); },
       "ResourceStream: cannot resolve resource: missing.png\n"},
      {[](ResourceStream& s) { return s.open(programModule(), 9u, "ICON"); },
       "ResourceStream: cannot resolve resource: ICON 9\n"},
      {[](ResourceStream& s) { return s.openLinked("hello.txt"); },
       "ResourceStream: cannot resolve resource: hello.txt\n"},
  };
  for (const auto& miss : misses) {
    SCOPED_TRACE(miss.message);
    // A miss reaches neither standard error nor, unless its channel is on, the diagnostics.
    ResourceStream quiet;
    testing::internal::CaptureStderr();
    // Under the default threshold and channel list, a miss writes nothing anywhere and leaves the
    // storage closed.
    EXPECT_FALSE(miss.open(quiet));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(m_reports.empty());
    EXPECT_FALSE(quiet.storage()->isOpen());

    // Level 1 with the ResourceStream channel on lets exactly one line through for each miss.
    reportThreshold = 1;
    reportChannels = {"ResourceStream"};
    ResourceStream reported;
    EXPECT_FALSE(miss.open(reported));
    EXPECT_EQ(m_reports, std::vector<std::string>{miss.message});
    // The settings are put back inside the loop so the next miss starts quiet.
    reportThreshold = 2;
    reportChannels.clear();
    m_reports.clear();
  }
  // Removal also matches the name in any letter case, so the later openLinked fails.
  unregisterLinkedResource("linked.style");
  unregisterLinkedResource("7");
  ResourceStream gone;
  EXPECT_FALSE(gone.openLinked("Linked.Style"));
}
