/*
 * Exercises the registry of readable descriptors that pumpEventSources polls. Each pipe's read end
 * is registered with a callback, and writing one byte makes it ready. The callback must drain that
 * byte, or the source stays ready. Registration raises the version counter. A source removed from
 * inside its own callback must not be polled or dispatched afterwards.
 */
#include "orbis/EventSources.h"
#include "orbis/Language.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Kelo::Orbis;

namespace {
struct Pipe {
  int fds[2];
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe()
  {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void signal() { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
  void drain()
  {
    char byte;
    EXPECT_EQ(::read(fds[0], &byte, 1), 1);
  }
};
} // namespace

TEST(EventSources, ReadySourcesAreDispatchedAndRemovalIsSeen)
{
  Pipe first, second;
  int firstCalls = 0, secondCalls = 0;
  const unsigned versionBefore = eventSourcesVersion();
  const int firstId = addEventSource(first.fds[0], "first", [&] {
    first.drain();
    ++firstCalls;
  });
  // Declared before registration so the callback, which captures it by reference, sees the id
  // assigned on the next line.
  int secondId = 0;
  secondId = addEventSource(second.fds[0], "second", [&] {
    second.drain();
    ++secondCalls;
    removeEventSource(secondId); // a source may remove itself
  });
  EXPECT_NE(firstId, secondId);
  EXPECT_GT(eventSourcesVersion(), versionBefore);

  // The return value counts the sources dispatched.
  EXPECT_EQ(pumpEventSources(0), 0) << "nothing is ready";
  first.signal();
  second.signal();
  // Both pipes hold a byte, so both callbacks run once and the count is 2.
  EXPECT_EQ(pumpEventSources(1000), 2);
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 1);

  second.signal();
  EXPECT_EQ(pumpEventSources(0), 0) << "the removed source is no longer polled";
  // Dispatching an id that was removed must not reach its callback.
  dispatchEventSource(secondId);
  EXPECT_EQ(secondCalls, 1);
  removeEventSource(firstId);
  EXPECT_TRUE(eventSources().empty());
}

TEST(Language, CodesAndSelection)
{
  const std::pair<const char*, const char*> cases[] = {
      {"de_DE.UTF-8", "DEU"}, {"es_ES", "SPA"},       {"fr_CA.UTF-8", "FRA"}, {"it_IT@euro", "ITA"},
      {"ja_JP.UTF-8", "JPN"}, {"en_GB.UTF-8", "ENG"}, {"C", "ENG"},           {"", "ENG"},
  };
  // Only the language part of the locale picks the code. English, "C" and empty all give ENG.
  for (const auto& [locale, code] : cases)
    EXPECT_EQ(languageCodeForLocale(locale), code) << locale;

  selectLanguage("A-very-long-language-name");
  // A given name is kept but cut to 15 characters.
  EXPECT_EQ(languageCodeText(), "A-very-long-lan");
  ::setenv("LC_ALL", "it_IT.UTF-8", 1);
  // An empty name falls back to the locale in LC_ALL.
  selectLanguage("");
  EXPECT_EQ(languageCodeText(), "ITA");
  ::unsetenv("LC_ALL");
}
