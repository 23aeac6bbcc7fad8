// The taskbar's progress bar as a listener on a private session bus receives it.

#include "app/desktop/TaskbarProgress.h"

#include "OpenDescriptors.h"
#include "PrivateBus.h"
#include "orbis/DebugOutput.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo {
namespace {

using Testing::openDescriptors;
using Testing::PrivateBus;

// Every bar in these tests is built with this desktop file id.
constexpr const char* kDesktopFileId = "com.kelo.vtrupdater.desktop";
constexpr const char* kEntry = "application://com.kelo.vtrupdater.desktop";

// One Update signal as a dock reads it; keys other than these two are collected to be noticed.
struct tUpdate {
  // Defaults to kEntry, so an expected row only has to state progress and visibility.
  std::string entry = kEntry;
  // Stays empty when the signal lacks the key, so an update without progress differs from one with
  // progress 0.
  std::optional<double> progress = {};
  std::optional<bool> visible = {};
  // Keys other than progress and progress-visible, in arrival order. Any entry here makes the
  // comparison with an expected row fail.
  std::vector<std::string> otherKeys = {};
  // Compares all four members, so an expected row must match the entry, both optionals and the
  // extra keys exactly.
  bool operator==(const tUpdate&) const = default;
};

// Found by GoogleTest through argument-dependent lookup, so failure messages print updates as text
// rather than raw bytes.
void PrintTo(const tUpdate& update, std::ostream* out)
{
  *out << "{" << update.entry << ", progress " << (update.progress ? std::to_string(*update.progress) : "none")
       << ", visible " << (update.visible ? (*update.visible ? "true" : "false") : "none");
  for (const std::string& key : update.otherKeys)
    *out << ", " << key;
  *out << "}";
}

// Parses an Update body of signature sa{sv}: the entry string, then a dictionary of variants.
// Returns 0, or -EBADMSG for a wrong signature, a variant of the wrong type, or an entry that
// cannot be read or left.
int readUpdate(sd_bus_message* message, tUpdate& update)
{
  const char* entry = nullptr;
  if (!sd_bus_message_has_signature(message, "sa{sv}") || sd_bus_message_read(message, "s", &entry) < 0 ||
      sd_bus_message_enter_container(message, 'a', "{sv}") < 0)
    return -EBADMSG;
  // Copies the text into the std::string before the message is released.
  update.entry = entry;
  // Entering the next dictionary entry returns a positive value while entries remain and 0 once
  // the array is exhausted.
  while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read(message, "s", &key) < 0)
      return -EBADMSG;
    const std::string_view name = key;
    int result = 0;
    if (name == "progress") {
      double progress = 0;
      // The variant must hold a double; any other contained type makes the read negative and the
      // function fail.
      result = sd_bus_message_read(message, "v", "d", &progress);
      update.progress = progress;
    } else if (name == "progress-visible") {
      int visible = 0;
      // sd-bus reads a D-Bus boolean into an int, hence the int and the comparison with 0.
      result = sd_bus_message_read(message, "v", "b", &visible);
      update.visible = visible != 0;
    } else {
      update.otherKeys.push_back(key);
      // The unknown value is skipped so the reader stands at the end of this entry and the next
      // one can be entered.
      result = sd_bus_message_skip(message, "v");
    }
    // Each dictionary entry must be left before the loop can enter the next one.
    if (result < 0 || sd_bus_message_exit_container(message) < 0)
      return -EBADMSG;
  }
  return 0;
}

// Collects the Update signals on the bus until the connection that sent them leaves it: the bus
// delivers a connection's messages before its departure, so nothing sent can come later.
class UpdateListener {
public:
  // Installs two matches on the bus's client connection: Update signals from any sender on any
  // path, and NameOwnerChanged from the bus driver. Both callbacks receive this listener as
  // userdata.
  explicit UpdateListener(PrivateBus& bus) : m_bus(bus)
  {
    sd_bus_match_signal(bus.client(), &m_updateSlot, nullptr, nullptr, "com.canonical.Unity.LauncherEntry", "Update",
                        onUpdate, this);
    sd_bus_match_signal(bus.client(), &m_departureSlot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus", "NameOwnerChanged", onNameOwnerChanged, this);
  }
  // Unreferencing the slots removes the matches, so no callback holding this pointer can run after
  // destruction.
  ~UpdateListener()
  {
    sd_bus_slot_unref(m_updateSlot);
    sd_bus_slot_unref(m_departureSlot);
  }

  // The updates a sender made between now and its departure; empty with a failure when it did
  // not leave within the bound.
  std::vector<tUpdate> updatesUntilDeparture(const std::function<void()>& send)
  {
    // Results are reset before sending, so the returned list holds only what this send produced.
    m_updates.clear();
    m_departed = false;
    // The bar is built and destroyed inside send, and its connection leaving the bus is what ends
    // the wait below.
    send();
    // runUntil dispatches bus traffic until the departure flag is set; on false the updates
    // gathered so far are still returned.
    if (!m_bus.runUntil([this] { return m_departed; }))
      ADD_FAILURE() << "the sender never left the bus";
    return m_updates;
  }

private:
  // A malformed message is recorded as a test failure but still appended, so the comparison shows
  // what was parsed.
  static int onUpdate(sd_bus_message* message, void* userdata, sd_bus_error*)
  {
    auto& listener = *static_cast<UpdateListener*>(userdata);
    tUpdate update;
    EXPECT_GE(readUpdate(message, update), 0);
    listener.m_updates.push_back(update);
    // Returning 0 leaves the message to any other matching handler.
    return 0;
  }

  // The three arguments are name, old owner and new owner. A unique name (leading ':') with an
  // empty new owner means that connection left the bus. Any connection's departure sets the flag,
  // not only the sender's.
  static int onNameOwnerChanged(sd_bus_message* message, void* userdata, sd_bus_error*)
  {
    const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) >= 0 && name[0] == ':' && !*newOwner)
      static_cast<UpdateListener*>(userdata)->m_departed = true;
    return 0;
  }

  // Kept only to call runUntil; the bus must outlive the listener.
  PrivateBus& m_bus;
  sd_bus_slot* m_updateSlot = nullptr;
  sd_bus_slot* m_departureSlot = nullptr;
  std::vector<tUpdate> m_updates;
  bool m_departed = false;
};

// Each row runs its calls on a fresh bar that is destroyed at the end of the lambda. The expected
// list is every Update signal in order, including the one sent on destruction.
TEST(TaskbarProgressTest, SignalsReachTheDock)
{
  struct tCase {
    const char* name;
    std::function<void(TaskbarProgress&)> calls;
    std::vector<tUpdate> expected;
  };
  // The update that takes the bar away: no progress key, visibility false.
  const tUpdate hidden{.visible = false};
  const tCase cases[] = {
      {.name = "shown, then cleared",
       .calls =
           [](TaskbarProgress& bar) {
             bar.show(0.37);
             bar.clear();
           },
       .expected = {{.progress = 0.37, .visible = true}, hidden}},
      {.name = "destruction takes a shown bar away",
       .calls =
           [](TaskbarProgress& bar) {
             bar.show(0.25);
             // No clear here, so the third expected update comes from the destructor alone.
             bar.show(0.5);
           },
       .expected = {{.progress = 0.25, .visible = true}, {.progress = 0.5, .visible = true}, hidden}},
      {.name = "fractions outside 0..1 are clamped",
       .calls =
           [](TaskbarProgress& bar) {
             // Expected as 1.0, and -0.2 below as 0.0.
             bar.show(1.7);
             bar.show(-0.2);
             bar.clear();
           },
       .expected = {{.progress = 1.0, .visible = true}, {.progress = 0.0, .visible = true}, hidden}},
  };
  PrivateBus bus;
  // Without the private bus every row would be meaningless, so the test stops here.
  ASSERT_TRUE(bus.start()) << bus.error();
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  // One listener serves all rows, since each call to updatesUntilDeparture clears what the
  // previous row collected.
  UpdateListener listener(bus);
  for (const tCase& row : cases) {
    SCOPED_TRACE(row.name);
    // An equal count after the row shows that the bar's connection closed its descriptors.
    const int descriptorsBefore = openDescriptors();
    // The lambda's scope ends before send returns, so the bar's destruction and departure happen
    // inside the wait.
    EXPECT_EQ(listener.updatesUntilDeparture([&] {
      TaskbarProgress bar(kDesktopFileId);
      row.calls(bar);
    }),
              row.expected);
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
  }
}

// Uses two bars without a bus and exits with the number of lines traced, echoed to standard
// error.
[[noreturn]] void useBarsWithoutBusAndExitWithTracedLines()
{
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelo-no-bus", 1);
  // Incremented once per capture call, so it counts traced pieces of output.
  int lines = 0;
  // Output is echoed to standard error so the regex of EXPECT_EXIT can match it, and is counted
  // for the exit code.
  Orbis::setDebugOutputCapture([&lines](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    ++lines;
  });
  {
    // The first bar uses a bus address that cannot be connected.
    TaskbarProgress first(kDesktopFileId);
    first.show(0.5);
    first.clear();
    first.show(0.6);
  }
  // The second bar is built after the first was destroyed; the test expects it to trace nothing
  // more.
  TaskbarProgress second(kDesktopFileId);
  second.show(0.1);
  // The exit status carries the count, so the death test sees exactly how many lines were traced.
  std::exit(lines);
}

// Run in a fresh process: giving up lasts for the rest of the process.
TEST(TaskbarProgressTest, WithoutABusGivesUpQuietly)
{
  // The threadsafe style re-executes the test binary for the child, so the child starts without
  // the state of earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 1 means one traced line over both bars and all four calls, and that line must match
  // the regex.
  EXPECT_EXIT(useBarsWithoutBusAndExitWithTracedLines(), ::testing::ExitedWithCode(1),
              "Kelo\\.Desktop: no taskbar progress: connecting");
}

} // namespace
} // namespace Kelo
