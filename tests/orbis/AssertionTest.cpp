/*
 * Tests the assertion path. Assertion::exception builds a text from the file, the line and an
 * optional message. assertionFailed hands its text to the message-box presenter and exits with
 * code 1. The death tests run each call in a child process and match its stderr.
 */
#include "orbis/Assertion.h"
#include "orbis/Diagnostics.h"
#include "orbis/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace Kelo::Orbis;

TEST(AssertionException, Text)
{
  // The message follows the file and line after a space; without a message, the space is left out
  // too.
  EXPECT_STREQ(Assertion::exception("a.cpp", 12, "bad").what(), "Assertion in a.cpp:12 bad");
  EXPECT_STREQ(Assertion::exception("a.cpp", 12).what(), "Assertion in a.cpp:12");
  const std::string longMessage(3000, 'm');
  // A 3000-character message is cut so that the whole text is 1023 characters long.
  EXPECT_EQ(std::string(Assertion::exception("a.cpp", 1, longMessage.c_str()).what()).size(), 1023u);
}

using AssertionDeathTest = testing::Test;

TEST_F(AssertionDeathTest, ShowsTheBoxAndExitsWithCodeOne)
{
  struct tCase {
    const char* file;
    const char* message;
    const char* expected;
  };
  const std::string unterminated(2000, 'u');
  // Expected outputs are regular expressions, hence the escaped brackets and star.
  const tCase cases[] = {
      {"orbis/Init.cpp", nullptr, "Kelomark: Error orbis/Init.cpp:65 \\[OK\\*\\]"},
      {"orbis/Init.cpp", "x > 0", "Kelomark: Error orbis/Init.cpp:65\n\nx > 0 \\[OK\\*\\]"},
      // Texts with high bytes or without a terminator within 1024 bytes count as absent.
      {"orbis/Init.cpp", "caf\xC3\xA9", "Kelomark: Error orbis/Init.cpp:65 \\[OK\\*\\]"},
      {"f\xFF.cpp", nullptr, "Kelomark: Error :65 \\[OK\\*\\]"},
      {"orbis/Init.cpp", unterminated.c_str(), "Kelomark: Error orbis/Init.cpp:65 \\[OK\\*\\]"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(assertionFailed(c.file, 65, c.message), testing::ExitedWithCode(1), c.expected);
  }
}

TEST_F(AssertionDeathTest, ClosesCStreamsSoBufferedOutputIsKept)
{
  // The text has no newline, so it can sit in stderr's buffer; it shows up only if assertionFailed
  // flushes or closes the C streams before exiting.
  EXPECT_EXIT(
      {
        std::fputs("buffered before the assertion", stderr);
        assertionFailed("f.cpp", 1, nullptr);
      },
      testing::ExitedWithCode(1), "buffered before the assertion");
}

TEST_F(AssertionDeathTest, ASecondAssertionNeverReachesTheBox)
{
  // The presenter asserts while the first box is up; the nested assertion must end the process
  // without showing a second box.
  EXPECT_EXIT(
      {
        setMessageBoxPresenter([](const tMessageBoxRequest& request) {
          std::fprintf(stderr, "box: %s\n", request.text.c_str());
          assertionFailed("nested.cpp", 2, nullptr);
          return eOK;
        });
        assertionFailed("first.cpp", 1, nullptr);
      },
      testing::ExitedWithCode(1), "box: Error first.cpp:1\n$");
}
