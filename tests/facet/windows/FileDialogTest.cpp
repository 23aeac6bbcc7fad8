// File dialogs on the headless platform, where the test's handler is the desktop's dialog: the
// query made from the request, the save rules applied to the answer, and the windows held still
// while the dialog is open.
#include "WindowTestSupport.h"

#include "facet/Platform.h"
#include "facet/filedialog/FileDialog.h"

#include <filesystem>

using namespace Kelo::Facet;
using namespace WindowTests;

namespace {

constexpr uint32_t kKeyA = 38;

class FileDialogTest : public WindowTest {
protected:
  void TearDown() override
  {
    // The handler captures this fixture, so it is cleared before teardown when a platform is still
    // present.
    if (DETAIL::HeadlessPlatform* platform = DETAIL::HeadlessPlatform::current())
      platform->headlessFileDialogs().setHandler({});
    WindowTest::TearDown();
  }
  // The handler answers the path and filter, and keeps the queries it was asked.
  void answerWith(const std::string& path, int chosenFilter, bool chosen = true)
  {
    // The handler stores each query it receives and answers the given path and filter. It returns
    // chosen, and false means the dialog was cancelled.
    DETAIL::HeadlessPlatform::current()->headlessFileDialogs().setHandler(
        [this, path, chosenFilter, chosen](const DETAIL::tFileDialogQuery& query, DETAIL::tFileDialogAnswer& answer) {
          queries.push_back(query);
          answer.path = path;
          answer.chosenFilter = chosenFilter;
          return chosen;
        });
  }
  static tFileDialogRequest request()
  {
    tFileDialogRequest request;
    // "readme" is left out of the filters, so the query holds two. chosenType 2, the WAV type,
    // therefore becomes filter 1 in the query.
    request.fileTypes = {{"All Files", "*"}, {"Broken", "readme"}, {"WAV Files", "*.wav;*.WAV"}};
    request.chosenType = 2;
    request.title = "Save the take";
    return request;
  }

  std::vector<DETAIL::tFileDialogQuery> queries;
};

TEST_F(FileDialogTest, TheQueryCarriesTheRequestWithTheTypesAsFilters)
{
  RecordingWindow owner;
  createShown(owner);
  answerWith("/tmp/take.wav", -1);
  tFileDialogRequest save = request();
  // The relative initial path is turned into an absolute one against the current directory.
  save.initialPath = "takes/take";
  EXPECT_TRUE(showFileDialog(save, 1, &owner));
  ASSERT_EQ(queries.size(), 1u);
  const DETAIL::tFileDialogQuery& query = queries[0];
  // The cases below use mode 0 for open, 1 for save and 2 for folder.
  EXPECT_EQ(query.mode, 1);
  EXPECT_EQ(query.title, "Save the take");
  EXPECT_EQ(query.initialPath, (std::filesystem::current_path() / "takes/take").string());
  EXPECT_EQ(query.ownerHandle, owner.nativeHandle());
  EXPECT_TRUE(query.allowNewFolder);
  ASSERT_EQ(query.filters.size(), 2u);
  EXPECT_EQ(query.filters[0].label, "All Files (*)");
  EXPECT_EQ(query.filters[1].label, "WAV Files (*.wav;*.WAV)");
  EXPECT_EQ(query.currentFilter, 1); // the WAV type, behind the one left out

  tFileDialogRequest folder = request();
  folder.allowNewFolder = false;
  // A folder query carries no filters and a currentFilter of -1. Without an owner window, the
  // owner handle is 0.
  EXPECT_TRUE(showFileDialog(folder, 2, nullptr));
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_TRUE(queries[1].filters.empty());
  EXPECT_EQ(queries[1].currentFilter, -1);
  EXPECT_FALSE(queries[1].allowNewFolder);
  EXPECT_EQ(queries[1].ownerHandle, 0u);
}

TEST_F(FileDialogTest, SavingRecordsTheChosenTypeAndAppendsItsExtension)
{
  struct {
    const char* name;
    int mode;
    const char* answered;
    int chosenFilter;
    const char* path;
    int chosenType;
  } const cases[] = {
      {"save as WAV without extension", 1, "/tmp/take", 1, "/tmp/take.wav", 2},
      {"save as WAV with one", 1, "/tmp/take.aiff", 1, "/tmp/take.aiff", 2},
      {"save as all files", 1, "/tmp/take", 0, "/tmp/take", 0},
      {"save, type not told", 1, "/tmp/take", -1, "/tmp/take.wav", 2},
      {"save, type out of range", 1, "/tmp/take", 7, "/tmp/take.wav", 2},
      {"open", 0, "/tmp/take", 0, "/tmp/take", 2},
      {"folder", 2, "/tmp/takes", 0, "/tmp/takes", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answerWith(c.answered, c.chosenFilter);
    tFileDialogRequest r = request();
    EXPECT_TRUE(showFileDialog(r, c.mode, nullptr));
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.chosenType, c.chosenType);
  }
}

TEST_F(FileDialogTest, NothingChosenLeavesTheRequestAsItWas)
{
  tFileDialogRequest r = request();
  r.path = "/tmp/before";
  // With no handler installed, no dialog is shown and no query is recorded.
  EXPECT_FALSE(showFileDialog(r, 0, nullptr)); // no dialog at all
  answerWith("/tmp/ignored", 0, false);
  EXPECT_FALSE(showFileDialog(r, 1, nullptr)); // cancelled
  answerWith("", 0, true);
  EXPECT_FALSE(showFileDialog(r, 1, nullptr)); // no path
  // Modes 3 and -1 are refused before the handler runs, so only the two earlier calls reach it.
  EXPECT_FALSE(showFileDialog(r, 3, nullptr)); // no such mode
  EXPECT_FALSE(showFileDialog(r, -1, nullptr));
  EXPECT_EQ(queries.size(), 2u);
  EXPECT_EQ(r.path, "/tmp/before");
  EXPECT_EQ(r.chosenType, 2);
}

TEST_F(FileDialogTest, WhileTheDialogIsOpenWindowsTakeNoInputAndStayOpen)
{
  RecordingWindow owner;
  createShown(owner);
  owner.clear();
  // It starts as true, so a false afterwards proves the inner call was refused while the outer
  // dialog was open.
  bool nested = true;
  DETAIL::HeadlessPlatform::current()->headlessFileDialogs().setHandler(
      [&](const DETAIL::tFileDialogQuery&, DETAIL::tFileDialogAnswer& answer) {
        // Keys and a close request sent to the owner while the dialog is open are dropped. The
        // window is not closed, which is why it still exists afterwards.
        headless(owner)->injectKey(kKeyA, true);
        headless(owner)->injectKey(kKeyA, false);
        headless(owner)->injectCloseRequest();
        tFileDialogRequest inner;
        nested = showFileDialog(inner, 0, &owner); // one dialog at a time
        answer.path = "/tmp/a";
        return true;
      });
  tFileDialogRequest r = request();
  EXPECT_TRUE(showFileDialog(r, 0, &owner));
  EXPECT_FALSE(nested);
  ASSERT_NE(headless(owner), nullptr);
  EXPECT_TRUE(owner.ofType(EventType::KeyDown).empty());
  EXPECT_TRUE(owner.ofType(EventType::WindowCloseRequest).empty());
  // After the dialog returns, keys reach the owner again.
  headless(owner)->injectKey(kKeyA, true);
  EXPECT_EQ(owner.ofType(EventType::KeyDown).size(), 1u);
}

} // namespace
