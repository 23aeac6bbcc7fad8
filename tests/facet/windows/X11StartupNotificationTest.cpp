// The launch id a desktop hands over: the click's time read from it, and the message that ends
// the launch quoted so that an id with quotes or backslashes cannot end the value early.

// gtest first: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include "facet/x11/X11StartupNotification.h"

#include <optional>

using Kelo::Facet::DETAIL::X11StartupNotification;

TEST(StartupNotification, TheClickTimeComesFromTheIdsTimeSuffix)
{
  const struct {
    const char* id;
    std::optional<unsigned long> time;
  } cases[] = {
      {"gnome-shell-1234-host-vtr-updater-1_TIME56789", 56789ul},
      {"kde_TIME_TIME4294967295", 4294967295ul},
      {"launcher-7", std::nullopt},
      {"launcher_TIME", std::nullopt},
      {"launcher_TIME12a", std::nullopt},
      {"launcher_TIME0", std::nullopt},           // 0 would forbid the focus
      {"launcher_TIME4294967296", std::nullopt},  // beyond a server time
      {"launcher_TIME99999999999", std::nullopt}, // too many digits
  };
  for (const auto& c : cases)
    EXPECT_EQ(X11StartupNotification::timeOf(c.id), c.time) << c.id;
}

TEST(StartupNotification, TheRemoveMessageQuotesTheId)
{
  EXPECT_EQ(X11StartupNotification::removeMessage("abc_TIME1"), "remove: ID=\"abc_TIME1\"");
  EXPECT_EQ(X11StartupNotification::removeMessage("a\"b\\c"), "remove: ID=\"a\\\"b\\\\c\"");
}
