// A file dialog of a real X11 window through a scripted portal on a private session bus: the
// portal is told the owner as "x11:<window>", and the saved name gets the chosen type's extension.
// Skipped unless KELO_FACET_PLATFORM is x11.
#include "ScriptedPortal.h"
#include "WindowTestSupport.h"

#include "facet/filedialog/FileDialog.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace Kelo::Facet;
using namespace WindowTests;

namespace {

class X11FileDialogTest : public X11WindowTest {
protected:
  void SetUp() override
  {
    X11WindowTest::SetUp();
    if (IsSkipped())
      return;
    ASSERT_TRUE(m_portal.startBus()) << m_portal.error();
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
      m_previousAddress = address;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", m_portal.busAddress().c_str(), 1);
  }
  void TearDown() override
  {
    if (m_previousAddress)
      ::setenv("DBUS_SESSION_BUS_ADDRESS", m_previousAddress->c_str(), 1);
    else
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    X11WindowTest::TearDown();
  }

  Testing::ScriptedPortal m_portal;
  std::optional<std::string> m_previousAddress;
};

TEST_F(X11FileDialogTest, TheOwnerWindowIsNamedAndTheSavedNameGetsTheTypesExtension)
{
  ASSERT_TRUE(m_portal.startPortal("respond 0 uri=file:///tmp/kelo%20take filter=1"));
  RecordingWindow owner;
  createShown(owner);
  tFileDialogRequest request;
  request.fileTypes = {{"All Files", "*"}, {"WAV Files", "*.wav;*.WAV"}};
  request.title = "Save the take";
  EXPECT_TRUE(showFileDialog(request, 1, &owner));
  EXPECT_EQ(request.path, "/tmp/kelo take.wav");
  EXPECT_EQ(request.chosenType, 1);
  char parent[40];
  std::snprintf(parent, sizeof parent, "parent x11:%lx\n", static_cast<unsigned long>(owner.nativeHandle()));
  EXPECT_NE(m_portal.log().find(parent), std::string::npos) << m_portal.log();
}

TEST_F(X11FileDialogTest, WithoutAPortalTheDialogAnswersFalse)
{
  RecordingWindow owner;
  createShown(owner);
  tFileDialogRequest request;
  EXPECT_FALSE(showFileDialog(request, 0, &owner));
  EXPECT_TRUE(request.path.empty());
}

} // namespace
