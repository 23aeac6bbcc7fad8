// The clipboard on a real X server (run under Xvfb by the x11 label): an owner and a reader on two
// connections, the owner answering from its own loop thread, and the same selection read and
// written by Debian's xclip and xsel. Skipped on other platforms.
// GoogleTest comes first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "facet/clipboard/DirectDataObject.h"
#include "facet/clipboard/FileListClipBoardFormat.h"
#include "facet/clipboard/TextClipBoardFormat.h"
#include "facet/x11/X11Selection.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

using namespace Kelo::Facet;
using namespace Kelo::Facet::DETAIL;

namespace {

// Installed by SetUp in place of Xlib's default error handler, which ends the process on a
// protocol error; returning 0 drops every error so a failing request shows up as a failed
// expectation instead.
int ignoreErrors(Display*, XErrorEvent*)
{
  return 0;
}

// Reads the command's standard output in 4096-byte blocks until fread returns 0. If popen fails,
// the result is an empty string, the same as a command that printed nothing.
std::string run(const std::string& command)
{
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
      output.append(buffer, n);
    ::pclose(pipe);
  }
  return output;
}

bool haveTool(const char* name)
{
  // `command -v` exits with 0 only when the shell finds the name, and its output is discarded, so
  // system() returns 0 exactly in that case.
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class X11ClipboardTest : public testing::Test {
protected:
  // Each test gets two separate connections, so the owner and the reader are different X clients,
  // as two programs would be. The error handler is set before either display is opened.
  void SetUp() override
  {
    const char* platform = std::getenv("KELO_FACET_PLATFORM");
    if (!platform || std::strcmp(platform, "x11") != 0)
      GTEST_SKIP() << "needs KELO_FACET_PLATFORM=x11 and a display";
    XSetErrorHandler(ignoreErrors);
    m_ownerDisplay = XOpenDisplay(nullptr);
    m_readerDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(m_ownerDisplay, nullptr);
    ASSERT_NE(m_readerDisplay, nullptr);
    m_owner = std::make_unique<X11Selection>(m_ownerDisplay);
    m_reader = std::make_unique<X11Selection>(m_readerDisplay);
  }
  void TearDown() override
  {
    // The loop thread uses m_owner and m_ownerDisplay, so it is joined first. The selections are
    // then destroyed before the displays they were made with are closed. Either display may be
    // null when an assertion in SetUp stopped early.
    stopOwnerLoop();
    m_owner.reset();
    m_reader.reset();
    if (m_ownerDisplay)
      XCloseDisplay(m_ownerDisplay);
    if (m_readerDisplay)
      XCloseDisplay(m_readerDisplay);
  }

  // The owner's program runs its loop on another thread, as a separate program would.
  void startOwnerLoop()
  {
    m_running = true;
    m_loop = std::thread([this] {
      // Each pass drains every queued event, then waits up to 10 ms on the connection's socket.
      // The thread therefore wakes for new events, and it notices a cleared m_running within about
      // 10 ms.
      while (m_running) {
        while (XPending(m_ownerDisplay) > 0) {
          XEvent event;
          XNextEvent(m_ownerDisplay, &event);
          m_owner->handle(event);
        }
        pollfd fd{ConnectionNumber(m_ownerDisplay), POLLIN, 0};
        ::poll(&fd, 1, 10);
      }
    });
  }
  void stopOwnerLoop()
  {
    // Calling this again after a join, or when no loop was started, only clears the flag. TearDown
    // relies on that, since tests often stop the loop themselves.
    m_running = false;
    if (m_loop.joinable())
      m_loop.join();
  }

  Window clipboardOwner() const
  {
    // Asked through the reader's connection; it is None when no client owns CLIPBOARD.
    return XGetSelectionOwner(m_readerDisplay, XInternAtom(m_readerDisplay, "CLIPBOARD", False));
  }
  // Runs a tool that takes the clipboard and serves it in the background; true once it owns it.
  bool runOwningTool(const std::string& command)
  {
    // The owner is recorded before the command runs, so only a change of owner counts as the tool
    // having taken the clipboard. The wait is 250 tries 20 ms apart, about 5 s.
    const Window before = clipboardOwner();
    if (std::system(command.c_str()) != 0)
      return false;
    for (int i = 0; i < 250; ++i) {
      const Window owner = clipboardOwner();
      if (owner != None && owner != before)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  static std::shared_ptr<DirectDataObject> data(std::initializer_list<const ClipBoardFormat*> formats)
  {
    auto object = std::make_shared<DirectDataObject>();
    for (const ClipBoardFormat* format : formats)
      EXPECT_TRUE(object->setData(*format));
    return object;
  }

  Display* m_ownerDisplay = nullptr;
  Display* m_readerDisplay = nullptr;
  std::unique_ptr<X11Selection> m_owner;
  std::unique_ptr<X11Selection> m_reader;
  // Written by the test thread and read by the loop thread, hence atomic.
  std::atomic<bool> m_running{false};
  std::thread m_loop;
};

TEST_F(X11ClipboardTest, TextFileListAndLargeTextGoToAnotherConnection)
{
  TextClipBoardFormat text;
  text.setText("Grüße aus Köln – ελληνικά");
  FileListClipBoardFormat list;
  list.setPaths({"/tmp/Firmware 1.8.7.bin", "/media/Über/ß#1.txt"});
  // The offer is made before the loop thread starts, so m_owner is never used by two threads at
  // once.
  ASSERT_TRUE(m_owner->offer(data({&text, &list})));
  startOwnerLoop();

  // One medium is reused for every request in this test; each request fills it again.
  ClipBoardMedium medium;
  TextClipBoardFormat readText;
  ASSERT_TRUE(m_reader->request(text.number(), medium));
  ASSERT_TRUE(readText.readFromMedium(medium));
  EXPECT_EQ(readText.text(), text.text());
  FileListClipBoardFormat readList;
  ASSERT_TRUE(m_reader->request(list.number(), medium));
  ASSERT_TRUE(readList.readFromMedium(medium));
  EXPECT_EQ(readList.paths(), list.paths());
  // The loop is stopped before the next offer for the same reason as above: only one thread
  // touches m_owner at a time.
  stopOwnerLoop();

  // Larger than one request: it goes in INCR steps.
  std::string large;
  // Lines are appended until the text is at least 3 * chunkBytes() + 17 bytes long, so it spans
  // three whole chunks and part of a fourth. For example, if chunkBytes() returned 1000, the loop
  // would stop at the first length of 3017 or more.
  for (size_t i = 0; large.size() < 3 * m_owner->chunkBytes() + 17; ++i)
    large += "line " + std::to_string(i) + " ünïcödé\n";
  TextClipBoardFormat big;
  big.setText(large);
  ASSERT_TRUE(m_owner->offer(data({&big})));
  startOwnerLoop();
  ASSERT_TRUE(m_reader->request(big.number(), medium));
  ASSERT_TRUE(readText.readFromMedium(medium));
  // Comparing with == keeps the output short: on failure only the two sizes are printed, not the
  // whole text.
  EXPECT_TRUE(readText.text() == large) << "got " << readText.text().size() << " bytes of " << large.size();
}

TEST_F(X11ClipboardTest, ReadingFailsWithoutAnOwnerAnOfferOrAnAnswer)
{
  TextClipBoardFormat text;
  text.setText("only text");
  ClipBoardMedium medium;
  ASSERT_TRUE(m_owner->offer(data({&text})));
  m_owner.reset(); // gives the selection up
  // With no owner left on the selection, the request fails.
  EXPECT_FALSE(m_reader->request(text.number(), medium));

  m_owner = std::make_unique<X11Selection>(m_ownerDisplay);
  ASSERT_TRUE(m_owner->offer(data({&text})));
  startOwnerLoop();
  // The owner offers only text, so asking for the file-list format must fail even though it
  // answers.
  EXPECT_FALSE(m_reader->request(FileListClipBoardFormat::standardHandle().number(), medium));
  stopOwnerLoop();

  // An owner whose loop does not run never answers.
  m_reader->setWaitLimit(200);
  // The owner still holds the clipboard, but nobody handles its events. With the wait limit set to
  // 200, the request gives up instead of waiting for the default limit.
  EXPECT_FALSE(m_reader->request(text.number(), medium));
}

TEST_F(X11ClipboardTest, TakingTheClipboardEndsTheOtherOffer)
{
  TextClipBoardFormat first, second;
  first.setText("first");
  second.setText("second");
  ASSERT_TRUE(m_owner->offer(data({&first})));
  // The reader's offer comes second, so the reader becomes the owner and "second" is what a
  // request returns.
  ASSERT_TRUE(m_reader->offer(data({&second})));
  // The owner's loop has to run so that it can receive the SelectionClear the server sends when
  // the reader takes the selection; after that, ownsClipboard() is expected to be false.
  startOwnerLoop();
  ClipBoardMedium medium;
  ASSERT_TRUE(m_reader->request(first.number(), medium));
  TextClipBoardFormat read;
  ASSERT_TRUE(read.readFromMedium(medium));
  EXPECT_EQ(read.text(), "second");
  stopOwnerLoop();
  EXPECT_FALSE(m_owner->ownsClipboard());
}

TEST_F(X11ClipboardTest, XclipAndXselReadAndWriteTheSameSelection)
{
  // Skipped rather than failed when either tool is missing.
  if (!haveTool("xclip") || !haveTool("xsel"))
    GTEST_SKIP() << "xclip and xsel are installed by scripts/install-deps";
  TextClipBoardFormat text;
  text.setText("Straße ★ 1.8.7");
  FileListClipBoardFormat list;
  list.setPaths({"/tmp/a b.bin", "/tmp/ü.bin"});
  ASSERT_TRUE(m_owner->offer(data({&text, &list})));
  startOwnerLoop();
  EXPECT_EQ(run("xclip -o -selection clipboard -t UTF8_STRING"), text.text());
  EXPECT_EQ(run("xsel --clipboard --output"), text.text());
  // Spaces are expected as %20, non-ASCII characters as their percent-encoded UTF-8 bytes, and
  // every line ends in CRLF.
  EXPECT_EQ(run("xclip -o -selection clipboard -t text/uri-list"),
            "file:///tmp/a%20b.bin\r\nfile:///tmp/%C3%BC.bin\r\n");
  // 2 * chunkBytes() + 5 bytes need three chunks, so xclip has to follow the incremental transfer.
  std::string large(2 * m_owner->chunkBytes() + 5, 'x');
  TextClipBoardFormat big;
  big.setText(large);
  ASSERT_TRUE(m_owner->offer(data({&big})));
  EXPECT_TRUE(run("xclip -o -selection clipboard -t UTF8_STRING") == large);
  stopOwnerLoop();

  // The other direction: the tools own the clipboard, our reader asks.
  ClipBoardMedium medium;
  TextClipBoardFormat read;
  // xsel keeps serving the clipboard in the background after its command returns. runOwningTool
  // waits until the owner has changed.
  ASSERT_TRUE(runOwningTool("printf 'Grüße von xsel' | xsel --clipboard --input"));
  ASSERT_TRUE(m_reader->request(read.number(), medium));
  ASSERT_TRUE(read.readFromMedium(medium));
  EXPECT_EQ(read.text(), "Grüße von xsel");

  ASSERT_TRUE(runOwningTool("printf 'file:///tmp/x%%20y\\r\\nfile:///tmp/%%C3%%9F\\r\\n' | "
                            "xclip -i -selection clipboard -t text/uri-list"));
  FileListClipBoardFormat readList;
  ASSERT_TRUE(m_reader->request(readList.number(), medium));
  ASSERT_TRUE(readList.readFromMedium(medium));
  EXPECT_EQ(readList.paths(), (std::vector<std::string>{"/tmp/x y", "/tmp/ß"}));

  const std::string file = testing::TempDir() + "/clipboard-large.txt";
  // The same large text is written to a temporary file, which xclip then reads and serves.
  std::ofstream(file) << large;
  ASSERT_TRUE(runOwningTool("xclip -i -selection clipboard -t UTF8_STRING " + file));
  ASSERT_TRUE(m_reader->request(read.number(), medium));
  ASSERT_TRUE(read.readFromMedium(medium));
  EXPECT_TRUE(read.text() == large) << read.text().size();
  // Taking the clipboard back lets the tool's server end.
  ASSERT_TRUE(m_reader->offer(data({&text})));
}

} // namespace
