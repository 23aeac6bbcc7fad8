// The portal file chooser against a scripted portal on a private session bus: what the portal
// receives for each kind of dialog, what comes back, and every way the wait ends without a path.
#include "facet/linux/PortalFileChooser.h"
#include "ScriptedPortal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace Kelo::Facet::DETAIL {
namespace {

using Testing::ScriptedPortal;

// Two filters; index 1 is the WAV filter, which each query with filters selects as current.
std::vector<tFileDialogFilter> sampleFilters()
{
  return {{"All Files (*)", {"*"}}, {"WAV Files (*.wav;*.WAV)", {"*.wav", "*.WAV"}}};
}

class PortalFileChooserTest : public testing::Test {
protected:
  // Each test starts its own private bus; on failure, the reason from ScriptedPortal is printed.
  void SetUp() override { ASSERT_TRUE(m_portal.startBus()) << m_portal.error(); }

  PortalFileChooser chooser(tPortalLimits limits = tPortalLimits())
  {
    // The owner handle is turned into "x11:<number>", which the portal logs as the parent. The
    // hook counts how often the chooser served the display while waiting.
    return PortalFileChooser([](uintptr_t owner) { return "x11:" + std::to_string(owner); },
                             tBusWaitHooks{[this] { ++m_pumps; }, -1}, m_portal.busAddress(), limits);
  }
  std::string folder() const { return m_portal.folder(); }

  ScriptedPortal m_portal;
  int m_pumps = 0;
};

// Mode 0 is sent as OpenFile, mode 1 as SaveFile, and mode 2 as OpenFile with directory true.
// chosenFilter is -1 when the answer names no filter.
struct tDialogCase {
  const char* name;
  int mode;
  std::string initial; // relative to the test's folder; "" for none
  const char* script;
  bool chosen;
  const char* path; // the answer's path, relative to the folder when it starts without "/"
  int chosenFilter;
  std::vector<std::string> logged; // what the portal received, in order; FOLDER for the folder
};

std::string expand(const std::string& text, const std::string& folder)
{
  std::string result = text;
  // The search resumes after the inserted folder, so a folder whose path itself contains "FOLDER"
  // is not replaced again. For example, "FOLDER/x" becomes the folder followed by "/x" in a single
  // pass.
  for (size_t at = 0; (at = result.find("FOLDER", at)) != std::string::npos; at += folder.size())
    result.replace(at, 6, folder);
  return result;
}

TEST_F(PortalFileChooserTest, EachDialogSendsItsOptionsAndAnswersWithTheChosenPath)
{
  // The expected filters option: each filter is written as label=globs with the globs joined by
  // commas, and filters are separated by '|'.
  const std::string filters = "option filters All Files (*)=*|WAV Files (*.wav;*.WAV)=*.wav,*.WAV";
  const tDialogCase cases[] = {
      {"open",
       0,
       "FOLDER/",
       "respond 0 uri=file://FOLDER/Gr%C3%BC%C3%9Fe%20neu.wav filter=1",
       true,
       "FOLDER/Grüße neu.wav",
       1,
       {"call OpenFile", "parent x11:42", "title Open a take",
        "option current_filter WAV Files (*.wav;*.WAV)=*.wav,*.WAV", "option current_folder FOLDER", filters,
        "option handle_token ok", "option modal true", "option multiple false", "end"}},
      {"save a new file",
       1,
       "FOLDER/take",
       "respond 0 uri=file://FOLDER/take filter=1",
       true,
       "FOLDER/take",
       1,
       {"call SaveFile", "parent x11:42", "title Open a take",
        "option current_filter WAV Files (*.wav;*.WAV)=*.wav,*.WAV", "option current_folder FOLDER",
        "option current_name take", filters, "option handle_token ok", "option modal true", "end"}},
      {"save over a file",
       1,
       "FOLDER/old.wav",
       "respond 0 uri=file://FOLDER/old.wav",
       true,
       "FOLDER/old.wav",
       -1,
       {"call SaveFile", "parent x11:42", "title Open a take", "option current_file FOLDER/old.wav",
        "option current_filter WAV Files (*.wav;*.WAV)=*.wav,*.WAV", "option current_folder FOLDER",
        "option current_name old.wav", filters, "option handle_token ok", "option modal true", "end"}},
      {"folder",
       2,
       "FOLDER/",
       "respond 0 uri=file://FOLDER",
       true,
       "FOLDER",
       -1,
       {"call OpenFile", "parent x11:42", "title Open a take", "option current_folder FOLDER", "option directory true",
        "option handle_token ok", "option modal true", "option multiple false", "end"}},
      {"answered before the reply",
       0,
       "",
       "respond 0 uri=file:///tmp/early.wav early",
       true,
       "/tmp/early.wav",
       -1,
       {"call OpenFile", "parent x11:42", "title Open a take",
        "option current_filter WAV Files (*.wav;*.WAV)=*.wav,*.WAV", filters, "option handle_token ok",
        "option modal true", "option multiple false", "end"}},
      {"cancelled", 0, "", "respond 1", false, "", -1, {}},
      {"ended otherwise", 1, "", "respond 2 uri=file:///tmp/x.wav", false, "", -1, {}},
      {"not a file", 0, "", "respond 0 uri=https://example.org/x.wav", false, "", -1, {}},
      {"a malformed escape", 0, "", "respond 0 uri=file:///tmp/%zz.wav", false, "", -1, {}},
      {"no path", 0, "", "respond 0", false, "", -1, {}},
  };
  // "save over a file" starts from old.wav, which must exist for current_file to be sent. "save a
  // new file" starts from "take", which does not exist and gets only current_folder and
  // current_name.
  std::ofstream(folder() + "/old.wav") << "RIFF";
  // One portal answers the cases in order, each call with the next line of its script.
  std::string script;
  for (const tDialogCase& c : cases)
    script += expand(c.script, folder()) + "\n";
  ASSERT_TRUE(m_portal.startPortal(script)) << m_portal.error();
  // A lost answer fails the case after a minute instead of holding it for the hour.
  PortalFileChooser chooser([](uintptr_t owner) { return "x11:" + std::to_string(owner); }, {}, m_portal.busAddress(),
                            {.dialog = std::chrono::minutes(1)});
  for (const tDialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The log length before the case is remembered, so only this case's lines are compared with
    // its expected list.
    const size_t logged = m_portal.log().size();
    tFileDialogQuery query;
    query.mode = c.mode;
    query.title = "Open a take";
    query.initialPath = expand(c.initial, folder());
    // Folder dialogs carry no filters and no current filter; every other mode gets both sample
    // filters with the WAV one current.
    query.filters = c.mode == 2 ? std::vector<tFileDialogFilter>() : sampleFilters();
    query.currentFilter = c.mode == 2 ? -1 : 1;
    query.ownerHandle = 42;
    tFileDialogAnswer answer;
    EXPECT_EQ(chooser.run(query, answer), c.chosen);
    // A case that ends without a path checks only the return value.
    if (!c.chosen)
      continue;
    EXPECT_EQ(answer.path, expand(c.path, folder()));
    EXPECT_EQ(answer.chosenFilter, c.chosenFilter);
    std::string expected;
    for (const std::string& line : c.logged)
      expected += expand(line, folder()) + "\n";
    EXPECT_EQ(m_portal.log().substr(logged), expected);
  }
}

TEST_F(PortalFileChooserTest, WithoutAnOwnerOrTypesTheCallCarriesNeither)
{
  ASSERT_TRUE(m_portal.startPortal("respond 0 uri=file:///tmp/a"));
  tFileDialogQuery query;
  tFileDialogAnswer answer;
  EXPECT_TRUE(chooser().run(query, answer));
  // With a default query, an empty parent and an empty title are still sent, but no filter, folder
  // or name options.
  EXPECT_EQ(m_portal.log(), "call OpenFile\nparent \ntitle \noption handle_token ok\noption modal true\n"
                            "option multiple false\nend\n");
}

TEST_F(PortalFileChooserTest, ABusWithoutAPortalAnswersFalse)
{
  tFileDialogAnswer answer;
  // The bus runs, but no portal was started on it.
  EXPECT_FALSE(chooser().run(tFileDialogQuery(), answer));
}

TEST_F(PortalFileChooserTest, NoBusAnswersFalse)
{
  // The address names a socket that does not exist in the test's folder, so the connection itself
  // fails.
  PortalFileChooser chooser({}, {}, "unix:path=" + folder() + "/no-such-bus");
  tFileDialogAnswer answer;
  EXPECT_FALSE(chooser.run(tFileDialogQuery(), answer));
}

TEST_F(PortalFileChooserTest, APortalThatNeverTakesTheCallAnswersFalseAfterTheReplyLimit)
{
  ASSERT_TRUE(m_portal.startPortal("silent"));
  tFileDialogAnswer answer;
  // The "silent" script never replies to the call, so run gives up once the 300 ms reply limit has
  // passed.
  EXPECT_FALSE(chooser({.reply = std::chrono::milliseconds(300)}).run(tFileDialogQuery(), answer));
  EXPECT_GT(m_pumps, 0); // the display was served while waiting
}

TEST_F(PortalFileChooserTest, ADialogLeftOpenPastTheLimitIsClosed)
{
  ASSERT_TRUE(m_portal.startPortal("hold"));
  tFileDialogAnswer answer;
  // "hold" takes the call but never sends a response. After the 300 ms dialog limit, the chooser
  // is expected to send a close, which is the last six characters of the log.
  EXPECT_FALSE(chooser({.dialog = std::chrono::milliseconds(300)}).run(tFileDialogQuery(), answer));
  const std::string log = m_portal.log();
  EXPECT_EQ(log.substr(log.size() - 6), "close\n");
}

TEST_F(PortalFileChooserTest, APortalLeavingTheBusEndsTheWait)
{
  ASSERT_TRUE(m_portal.startPortal("vanish"));
  tFileDialogAnswer answer;
  // The dialog limit stays an hour: only the portal's leaving can end this wait.
  EXPECT_FALSE(chooser().run(tFileDialogQuery(), answer));
  // The wait ends without a close being sent.
  EXPECT_EQ(m_portal.log().find("close"), std::string::npos);
}

} // namespace
} // namespace Kelo::Facet::DETAIL
