// File lists as other programs exchange them, and the token that stands for an internal object.
#include "facet/clipboard/UriList.h"
#include "facet/clipboard/ClipBoardWire.h"
#include "facet/clipboard/DirectDataObject.h"
#include "facet/clipboard/InternalClipBoardFormat.h"
#include "facet/clipboard/InternalObjectRegistry.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Kelo::Facet;
using namespace Kelo::Facet::DETAIL;

namespace {

// Space, #, ? and % and each byte of a UTF-8 character become %XX in upper-case hex, while
// letters, digits, - _ . ~ and / stay as they are; decoding reverses this exactly. A relative path
// has no URI.
TEST(UriList, PathsArePercentEncodedByteByByteAndDecodeBack)
{
  struct tCase {
    const char* path;
    const char* uri;
  };
  const tCase cases[] = {
      {"/tmp/plain-name_1.2~x", "file:///tmp/plain-name_1.2~x"},
      {"/home/a b/c#d?e%f", "file:///home/a%20b/c%23d%3Fe%25f"},
      {"/media/Über/ß", "file:///media/%C3%9Cber/%C3%9F"},
      {"/x/\r\n", "file:///x/%0D%0A"},
  };
  for (const tCase& c : cases) {
    EXPECT_EQ(fileUri(c.path), std::optional<std::string>(c.uri));
    EXPECT_EQ(pathOfFileUri(c.uri), std::optional<std::string>(c.path));
  }
  EXPECT_EQ(fileUri("relative/path"), std::nullopt);
  // Each line ends with CR LF, the last line included.
  EXPECT_EQ(formatUriList({"/a", "/b c"}), "file:///a\r\nfile:///b%20c\r\n");
}

// The scheme is compared case-insensitively, and the host must be empty or localhost. An escaped
// slash decodes into the path. Other hosts, a missing //, a truncated or non-hex escape, an
// escaped zero byte and a query all give no path.
TEST(UriList, OnlyWellFormedLocalFileUrisGiveAPath)
{
  struct tCase {
    const char* uri;
    std::optional<std::string> path;
  };
  const tCase cases[] = {
      {"file:///a", "/a"},
      {"FILE:///a", "/a"},
      {"file://localhost/a%2Fb", "/a/b"},
      {"file://otherhost/a", std::nullopt},
      {"file:/a", std::nullopt},
      {"file://", std::nullopt},
      {"http:///a", std::nullopt},
      {"file:///a%", std::nullopt},
      {"file:///a%4", std::nullopt},
      {"file:///a%zz", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"file:///a?query", std::nullopt},
  };
  for (const tCase& c : cases)
    EXPECT_EQ(pathOfFileUri(c.uri), c.path) << c.uri;
}

// Comment lines and non-file URIs are skipped, a lone LF also ends a line, and a trailing zero
// byte is tolerated. One broken file URI fails the whole list, as does a list with no file URI or
// one longer than kMaximumUriListBytes. On failure the paths come back empty; on success they are
// replaced.
TEST(UriList, ListsSkipCommentsAndOtherSchemesButRefuseBrokenFileUris)
{
  struct tCase {
    std::string list;
    bool parsed;
    std::vector<std::string> paths;
  };
  const tCase cases[] = {
      {"# comment\r\nfile:///a\r\nhttps://example.org/\r\nfile:///b%20c", true, {"/a", "/b c"}},
      {"file:///a\nfile:///b\n", true, {"/a", "/b"}},
      {std::string("file:///a\r\n\0", 12), true, {"/a"}},
      {"file:///a\r\nfile:///b%G0\r\n", false, {}},
      {"https://example.org/\r\n", false, {}},
      {"", false, {}},
      {"file:///" + std::string(kMaximumUriListBytes, 'a'), false, {}},
  };
  for (const tCase& c : cases) {
    std::vector<std::string> paths{"/before"};
    EXPECT_EQ(parseUriList(c.list, paths), c.parsed) << c.list.substr(0, 40);
    EXPECT_EQ(paths, c.paths);
  }
}

// A token decodes back to the pointer only while the DirectDataObject holding the format exists.
TEST(InternalObjectToken, NamesTheObjectOnlyWhileItsDataLivesInThisProcess)
{
  const double object = 1.5;
  InternalClipBoardFormat format;
  format.setObject(&object, sizeof object);
  const std::string target = ClipBoardFormatHandle::nameOf(format.number());
  std::string token;
  {
    auto data = std::make_shared<DirectDataObject>();
    ASSERT_TRUE(data->setData(format));
    ASSERT_TRUE(encodeForTarget(format.number(), *data->getData(format.number()), target, token));
    // The token must not contain the object's address written in decimal.
    EXPECT_EQ(token.find(std::to_string(reinterpret_cast<uintptr_t>(&object))), std::string::npos);
    ClipBoardMedium medium;
    ASSERT_TRUE(decodeFromTarget(format.number(), target, token, medium));
    InternalClipBoardFormat read;
    ASSERT_TRUE(read.readFromMedium(medium));
    EXPECT_EQ(read.pointer(), &object);
  }
  // The data object has now been destroyed, so the same token decodes to nothing, and a block
  // never offered through a data object cannot be encoded.
  ClipBoardMedium medium;
  EXPECT_FALSE(decodeFromTarget(format.number(), target, token, medium));
  ClipBoardMedium block;
  ASSERT_TRUE(format.writeToMedium(block));
  EXPECT_FALSE(encodeForTarget(format.number(), block, target, token));
}

// Offers of the same object and length are counted: the id survives the release of the first data
// object and is gone only after the second is released.
TEST(InternalObjectToken, SameObjectOfferedTwiceStaysUntilBothOffersEnd)
{
  const int object = 3;
  InternalClipBoardFormat format;
  format.setObject(&object, 4);
  auto first = std::make_shared<DirectDataObject>();
  auto second = std::make_shared<DirectDataObject>();
  ASSERT_TRUE(first->setData(format));
  ASSERT_TRUE(second->setData(format));
  first.reset();
  EXPECT_TRUE(InternalObjectRegistry::instance().idOf({&object, 4}).has_value());
  second.reset();
  EXPECT_FALSE(InternalObjectRegistry::instance().idOf({&object, 4}).has_value());
}

} // namespace
