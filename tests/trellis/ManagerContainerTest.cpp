// The resource manager: skin folder or executable resources, the reports, safe and
// case-insensitive skin look-ups.
#include "tests/trellis/ResourceTestSupport.h"
#include "tests/trellis/TestPng.h"

#include "orbis/Resources.h"
#include "orbis/Stream.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kelo::Trellis;
using namespace Kelo::Trellis::Test;
namespace fs = std::filesystem;

namespace {

// Reads the stream to its end in 256-byte chunks. A short read, including zero, ends the loop, so
// a stream whose size is a multiple of 256 ends with one empty read.
std::string readAll(const std::shared_ptr<Kelo::Orbis::Stream>& stream)
{
  std::string text;
  char buffer[256];
  for (;;) {
    const size_t count = stream->storage()->read(buffer, sizeof buffer);
    text.append(buffer, count);
    if (count < sizeof buffer)
      return text;
  }
}

using Kind = IResourceManager::eResourceKind;

// With skin look-up switched off, a skin file is ignored even when it exists. "$panel" is not in
// the skin file, so the text must come from the executable resources.
TEST_F(ResourceTest, SkinSwitchOffReadsTheExecutableEvenBesideASkinFolder)
{
  writeFile(skin() / "stylesheets" / "app.css", "Label { x: 1 }");
  auto container = makeContainer(false);
  auto stream = container->getResourceStream("app.css", Kind::eStyleSheet, true);
  ASSERT_TRUE(stream);
  EXPECT_NE(readAll(stream).find("$panel"), std::string::npos);
  EXPECT_EQ(container->resourceMode(), ManagerContainer::eExecutableResources);
}

TEST_F(ResourceTest, SkinFolderServesNamesWithEitherSeparator)
{
  writeFile(skin() / "pictures" / "icons" / "a.png", "picture a");
  auto container = makeContainer(true);
  // The slash and backslash spellings of the same name reach the same file.
  for (const char* name : {"icons/a.png", "icons\\a.png"}) {
    auto stream = container->getResourceStream(name, Kind::ePicture, true);
    ASSERT_TRUE(stream) << name;
    EXPECT_EQ(readAll(stream), "picture a");
  }
  EXPECT_EQ(container->resourceMode(), ManagerContainer::eSkinFolder);
  EXPECT_EQ(container->skinFolder(), skin());
  // A found resource produces no report.
  EXPECT_TRUE(takeReports().empty());
}

TEST_F(ResourceTest, MissingSkinFileIsReportedOncePerRequestWithItsFullPath)
{
  fs::create_directories(skin() / "pictures");
  auto container = makeContainer(true);
  const std::string expected = "Trellis::ManagerContainer::getResourceStream - can't find resource: " +
                               (skin() / "pictures" / "icons" / "missing.png").string();
  // The report names the joined full path, so the backslash and slash spellings produce the same
  // text.
  EXPECT_FALSE(container->getResourceStream("icons\\missing.png", Kind::ePicture, true));
  EXPECT_EQ(takeReports(), std::vector<std::string>{expected});
  EXPECT_FALSE(container->getResourceStream("icons/missing.png", Kind::ePicture, true));
  EXPECT_EQ(takeReports(), std::vector<std::string>{expected});
  // With the last argument false, the same miss is not reported.
  EXPECT_FALSE(container->getResourceStream("icons/missing.png", Kind::ePicture, false));
  EXPECT_TRUE(takeReports().empty());
}

TEST_F(ResourceTest, StrayFileNamedSkinLeavesTheExecutableResources)
{
  // "skin" is a regular file rather than a folder, so the container uses the executable resources,
  // where the upper-case name still matches.
  writeFile(skin(), "not a folder");
  auto container = makeContainer(true);
  EXPECT_TRUE(container->getResourceStream("APP.CSS", Kind::eStyleSheet, true));
  EXPECT_EQ(container->resourceMode(), ManagerContainer::eExecutableResources);
}

TEST_F(ResourceTest, ModeIsDecidedOnceAtTheFirstRequest)
{
  auto container = makeContainer(true);
  // No mode is chosen until the first request.
  EXPECT_EQ(container->resourceMode(), ManagerContainer::eUndecided);
  EXPECT_TRUE(container->getResourceStream("app.css", Kind::eStyleSheet, true));
  writeFile(skin() / "stylesheets" / "app.css", "Label { x: 1 }");
  // The file written and the switch turned on after the first request change nothing; "$panel"
  // shows the executable copy is still served.
  container->setSkinLookup(true);
  auto stream = container->getResourceStream("app.css", Kind::eStyleSheet, true);
  ASSERT_TRUE(stream);
  EXPECT_NE(readAll(stream).find("$panel"), std::string::npos);
}

TEST_F(ResourceTest, NamesNeverLeaveTheSkinFolder)
{
  writeFile(folder() / "outside.png", "outside");
  writeFile(skin() / "inside.png", "inside");
  writeFile(skin() / "pictures" / "real.png", "real");
  // Three symlinks: one to a file outside the skin, one to the folder above it, and one to a file
  // that stays inside pictures.
  fs::create_symlink(folder() / "outside.png", skin() / "pictures" / "escape.png");
  fs::create_symlink(folder(), skin() / "pictures" / "up");
  fs::create_symlink(skin() / "pictures" / "real.png", skin() / "pictures" / "alias.png");
  auto container = makeContainer(true);

  // Refused names cover parent steps, absolute paths in both separators, symlinks leading out,
  // "./" and empty segments, and the empty name. Each refusal gives exactly one report.
  for (const char* refused : {"../../outside.png", "..\\..\\outside.png", "../inside.png", "/etc/passwd",
                              "\\etc\\passwd", "escape.png", "up/outside.png", "./real.png", "a//real.png", ""}) {
    EXPECT_FALSE(container->getResourceStream(refused, Kind::ePicture, true)) << refused;
    EXPECT_EQ(takeReports().size(), 1u) << refused;
  }
  // A symlink whose target stays inside the pictures folder is followed.
  auto alias = container->getResourceStream("alias.png", Kind::ePicture, true);
  ASSERT_TRUE(alias);
  EXPECT_EQ(readAll(alias), "real");
}

TEST_F(ResourceTest, SkinNamesFallBackToACaseInsensitiveMatchInsideTheKindFolder)
{
  writeFile(skin() / "pictures" / "Icons" / "Button_FU.png", "button");
  writeFile(skin() / "pictures" / "a.png", "lower");
  writeFile(skin() / "pictures" / "A.png", "upper");
  writeFile(skin() / "Pictures2" / "x.png", "elsewhere");
  auto container = makeContainer(true);

  struct tCase {
    const char* name;
    const char* content; // null: not found
  };
  // A null content means the look-up must fail; lookups here pass false for the report flag.
  const tCase cases[] = {
      {"icons/BUTTON_FU.PNG", "button"},
      {"Icons/Button_FU.png", "button"},
      {"a.png", "lower"}, // the exact name first
      {"A.png", "upper"},
      {"A.PNG", "upper"}, // then the first in byte order
      {"../pictures2/x.png", nullptr},
      {"icons", nullptr}, // a folder is not a resource
  };
  for (const tCase& c : cases) {
    auto stream = container->getResourceStream(c.name, Kind::ePicture, false);
    if (c.content == nullptr) {
      EXPECT_FALSE(stream) << c.name;
    } else {
      ASSERT_TRUE(stream) << c.name;
      EXPECT_EQ(readAll(stream), c.content) << c.name;
    }
  }
}

TEST_F(ResourceTest, ExecutableResourcesLinkedFallbackAndReport)
{
  auto container = makeContainer(false);
  // `sizeof linked - 1` drops the terminating NUL, so the registered bytes equal the text that
  // readAll returns.
  static const char linked[] = "Label { x: 2 }";
  Kelo::Orbis::registerLinkedResource(
      "linked-sheet.css", Kelo::Orbis::ResourceBytes(reinterpret_cast<const std::byte*>(linked), sizeof linked - 1));
  // The upper-case request still finds the resource registered in lower case.
  auto stream = container->getResourceStream("LINKED-SHEET.CSS", Kind::eStyleSheet, true);
  ASSERT_TRUE(stream);
  EXPECT_EQ(readAll(stream), linked);
  // Unregistered so the linked resource does not outlive this test.
  Kelo::Orbis::unregisterLinkedResource("linked-sheet.css");

  EXPECT_FALSE(container->getResourceStream("nothing.png", Kind::ePicture, true));
  // In executable mode the miss is reported with the bare name, not a path.
  EXPECT_EQ(takeReports(), std::vector<std::string>{
                               "Trellis::ManagerContainer::getStreamFromOrbisResources - can't load linked resource "
                               "nothing.png"});
  // The kind selects the resource type: the sheet is no picture.
  EXPECT_FALSE(container->getResourceStream("app.css", Kind::ePicture, false));
  EXPECT_TRUE(takeReports().empty());
}

} // namespace
