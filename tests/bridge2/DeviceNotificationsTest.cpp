// Orbis's device notifications: listener list, delivery rules and notification sources.

#include "orbis/DeviceNotifications.h"
#include "orbis/Diagnostics.h"
#include "orbis/EventSources.h"
#include "orbis/linux/MountTable.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace Kelo::Orbis {
namespace {

// Writes every call it receives as one line of a shared journal.
class Recorder : public DeviceNotificationListener {
public:
  // The journal is held by reference and must outlive the recorder.
  Recorder(std::string name, std::vector<std::string>& journal) : m_name(std::move(name)), m_journal(journal) {}
  void onDeviceChange(int event) override
  {
    // The journal numbers are 0 for arrival and 1 for removal-complete.
    m_journal.push_back(m_name + " change " + std::to_string(event));
    // The flag is cleared before removing, so the recorder removes itself on its first change call
    // only.
    if (m_removeSelfOnChange) {
      m_removeSelfOnChange = false;
      removeDeviceNotificationListener(this);
    }
  }
  void onDeviceInterfaceChange(int event, const tDeviceInterfaceBroadcast* record) override
  {
    // A missing interface record is journalled as "null".
    m_journal.push_back(m_name + " interface " + std::to_string(event) + " " + (record ? record->name : "null"));
  }
  void onVolumeChange(int event, const char* volume) override
  {
    m_journal.push_back(m_name + " volume " + std::to_string(event) + " " + volume);
  }
  bool m_removeSelfOnChange = false;

private:
  std::string m_name;
  std::vector<std::string>& m_journal;
};

// Starts notifications for each test. TearDown removes all three recorders, whether or not a test
// registered them, and then stops, so no listener carries over into the next test.
class DeviceNotifications : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(startDeviceNotifications()); }
  void TearDown() override
  {
    for (auto* listener : {&m_first, &m_second, &m_third})
      removeDeviceNotificationListener(listener);
    stopDeviceNotifications();
  }
  // Builds an interface broadcast with the given message whose interface name is the path.
  static tDeviceBroadcast interfaceBroadcast(uint32_t message, std::string path)
  {
    tDeviceBroadcast broadcast;
    broadcast.message = message;
    broadcast.deviceType = kDeviceTypeInterface;
    broadcast.deviceInterface.name = std::move(path);
    return broadcast;
  }

  // Declared before the recorders, so it is built first and destroyed last.
  std::vector<std::string> m_journal;
  Recorder m_first{"first", m_journal};
  Recorder m_second{"second", m_journal};
  Recorder m_third{"third", m_journal};
};

// The first listener removes itself inside its change call. Its interface call for the same
// broadcast is then skipped, while the two later listeners still receive both calls.
TEST_F(DeviceNotifications, ListenerRemovingItselfDuringAnInterfaceBroadcast)
{
  addDeviceNotificationListener(&m_first);
  addDeviceNotificationListener(&m_second);
  addDeviceNotificationListener(&m_third);
  m_first.m_removeSelfOnChange = true;
  deliverDeviceBroadcast(interfaceBroadcast(kDeviceArrival, "p"));
  const std::vector<std::string> expected{"first change 0", "second change 0", "second interface 0 p", "third change 0",
                                          "third interface 0 p"};
  EXPECT_EQ(m_journal, expected);

  m_journal.clear();
  deliverDeviceBroadcast(interfaceBroadcast(kDeviceRemoveComplete, "p"));
  const std::vector<std::string> after{"second change 1", "second interface 1 p", "third change 1",
                                       "third interface 1 p"};
  EXPECT_EQ(m_journal, after) << "the removed listener is gone for good";
}

// A volume broadcast gives one volume call per name. A broadcast of another device type gives only
// a change call. A query-remove or an unknown message gives nothing.
TEST_F(DeviceNotifications, BroadcastKindsAndMessages)
{
  addDeviceNotificationListener(&m_first);
  tDeviceBroadcast volumes;
  volumes.deviceType = kDeviceTypeVolume;
  volumes.volumes = {"A", "C"}; // a drive-letter mask of 0x5
  // The message is left at its default, which the journal shows as event 0.
  deliverDeviceBroadcast(volumes);
  tDeviceBroadcast other;
  other.message = kDeviceRemoveComplete;
  other.deviceType = 3;
  deliverDeviceBroadcast(other);
  deliverDeviceBroadcast(interfaceBroadcast(kDeviceQueryRemove, "p"));
  deliverDeviceBroadcast(interfaceBroadcast(0x0007, "p"));
  const std::vector<std::string> expected{"first volume 0 A", "first volume 0 C", "first change 1"};
  EXPECT_EQ(m_journal, expected) << "a query or another message reaches no listener";
}

// A listener added while notifications are stopped is dropped by the next start. A second start
// keeps the listeners added since the first one.
TEST_F(DeviceNotifications, ListenersBeforeTheStartAreLost)
{
  stopDeviceNotifications();
  addDeviceNotificationListener(&m_first);
  ASSERT_TRUE(startDeviceNotifications());
  EXPECT_TRUE(startDeviceNotifications()) << "a second start is a no-op";
  addDeviceNotificationListener(&m_second);
  deliverDeviceBroadcast(interfaceBroadcast(kDeviceArrival, "p"));
  const std::vector<std::string> expected{"second change 0", "second interface 0 p"};
  EXPECT_EQ(m_journal, expected);

  // A listener that leaves while notifications are stopped (as one being destroyed would) is not
  // called after the next start.
  stopDeviceNotifications();
  // Removed while stopped; the delivery after the restart must not reach it.
  removeDeviceNotificationListener(&m_second);
  ASSERT_TRUE(startDeviceNotifications());
  m_journal.clear();
  deliverDeviceBroadcast(interfaceBroadcast(kDeviceArrival, "p"));
  EXPECT_TRUE(m_journal.empty());
}

// The pipe's read end is registered as a broadcast source. Its callback drains every pending byte
// and turns each into one arrival named by that byte.
TEST_F(DeviceNotifications, SourceBroadcastsArriveWhenEventSourcesArePumped)
{
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const int source = addDeviceBroadcastSource(pipeFds[0], [&] {
    char byte;
    std::vector<tDeviceBroadcast> broadcasts;
    // Ends when read stops returning a byte, which relies on the read end being set non-blocking
    // below.
    while (read(pipeFds[0], &byte, 1) == 1)
      broadcasts.push_back(interfaceBroadcast(kDeviceArrival, std::string(1, byte)));
    return broadcasts;
  });
  ASSERT_EQ(fcntl(pipeFds[0], F_SETFL, O_NONBLOCK), 0);
  addDeviceNotificationListener(&m_first);

  bool registered = false;
  // The source must appear among the event sources under the shared source name.
  for (const auto& eventSource : eventSources())
    registered |= eventSource.name == deviceNotificationSourceName();
  EXPECT_TRUE(registered);

  // Other sources of the process (the driver's, once a test has watched) may speak up too: only
  // this source's records count.
  const auto ours = [this] {
    std::vector<std::string> lines;
    for (const auto& line : m_journal)
      if (line.find(" interface ") != std::string::npos && line.size() >= 2 && line[line.size() - 2] == ' ')
        lines.push_back(line);
    return lines;
  };
  ASSERT_EQ(write(pipeFds[1], "xy", 2), 2);
  // One pump must handle the pipe, so at least one source reports activity.
  EXPECT_GE(pumpEventSources(1000), 1);
  const std::vector<std::string> expected{"first interface 0 x", "first interface 0 y"};
  EXPECT_EQ(ours(), expected);

  // Stopped: nothing is watched, and the source comes back with the next start.
  stopDeviceNotifications();
  // While stopped, the byte waits in the pipe and a pump finds nothing to handle.
  ASSERT_EQ(write(pipeFds[1], "z", 1), 1);
  EXPECT_EQ(pumpEventSources(0), 0);
  ASSERT_TRUE(startDeviceNotifications());
  addDeviceNotificationListener(&m_second);
  // After the restart the byte written while stopped is read and delivered to the listener added
  // since.
  EXPECT_GE(pumpEventSources(1000), 1);
  EXPECT_EQ(ours().back(), "second interface 0 z");

  // The source is removed before its descriptors are closed.
  removeDeviceBroadcastSource(source);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST(DeviceNotificationSource, NameHashesTheApplicationName)
{
  // Offset basis and prime of 64-bit FNV-1a, checked on its published test values.
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
  char expected[64];
  // The expected name embeds the hash in lower-case hex without padding.
  std::snprintf(expected, sizeof expected, "Kelo-%zx-DeviceNotificationWindow",
                static_cast<size_t>(fnv1a64(applicationName())));
  EXPECT_EQ(deviceNotificationSourceName(), expected);
}

// The mount point is the fifth field, with the octal escape \040 turned into a space. The
// malformed "broken" line is skipped.
TEST(MountTable, ReadsTheMountPointField)
{
  const char* text = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                     "40 22 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
                     "broken\n"
                     "41 22 0:5 / /proc rw - proc proc rw";
  const std::set<std::string> expected{"/", "/media/usb stick", "/proc"};
  EXPECT_EQ(DETAIL::parseMountPoints(text), expected);
}

TEST(MountTable, ChangesBecomeOneRemovalThenOneArrival)
{
  // From {/, a, b} to {/, b, c, d}, a is removed and c and d arrive. The result is one removal
  // broadcast first, then one arrival carrying both new names.
  const auto changes = DETAIL::mountChanges({"/", "/media/a", "/media/b"}, {"/", "/media/b", "/media/c", "/media/d"});
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].message, kDeviceRemoveComplete);
  EXPECT_EQ(changes[0].deviceType, kDeviceTypeVolume);
  EXPECT_EQ(changes[0].volumes, std::vector<std::string>{"/media/a"});
  EXPECT_EQ(changes[1].message, kDeviceArrival);
  EXPECT_EQ(changes[1].volumes, (std::vector<std::string>{"/media/c", "/media/d"}));
  // Equal sets produce no broadcast at all.
  EXPECT_TRUE(DETAIL::mountChanges({"/"}, {"/"}).empty());
}

} // namespace
} // namespace Kelo::Orbis
