// The lock that keeps two of our programs from updating one unit at once: its file names, its
// answers, and a session that meets a unit another session holds.
#include "app/UnitLock.h"
#include "app/Payload.h"
#include "app/UpdateSession.h"
#include "tests/app/SessionRun.h"
#include "tests/support/SimFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace Kelo {
namespace {

using namespace std::chrono_literals;

// Bytes other than letters, digits and '-' become %XX in upper-case hex, '%' itself included. So
// "a b\n" becomes "a%20b%0A", and dots and slashes cannot form a path.
TEST(UnitLockName, NoSerialNumberNamesAnotherPath)
{
  const struct {
    const char* serial;
    const char* name;
  } rows[] = {
      {"VTR61-0707", "vtr-unit-VTR61-0707.lock"},
      {"../../etc/passwd", "vtr-unit-%2E%2E%2F%2E%2E%2Fetc%2Fpasswd.lock"},
      {"a b\n", "vtr-unit-a%20b%0A.lock"},
      {"\xC3\xA9%", "vtr-unit-%C3%A9%25.lock"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(UnitLock::fileName(row.serial), row.name) << row.serial;
}

// Each test gets a fresh 0700 runtime folder in XDG_RUNTIME_DIR, so its lock files land inside the
// test folder; the previous value is put back afterwards.
class UnitLockTest : public TestSupport::VirtualTimeSimFixture {
protected:
  void SetUp() override
  {
    VirtualTimeSimFixture::SetUp();
    // If the base setup failed, m_folder may not exist, so nothing further is built on it.
    ASSERT_FALSE(HasFatalFailure());
    const auto runtime = m_folder.path() / "runtime";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    if (const char* previous = std::getenv("XDG_RUNTIME_DIR"))
      m_previousRuntime = previous;
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  void TearDown() override
  {
    if (m_previousRuntime)
      ::setenv("XDG_RUNTIME_DIR", m_previousRuntime->c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    VirtualTimeSimFixture::TearDown();
  }

private:
  // Holds nullopt when the variable was unset, so TearDown unsets it instead of setting it to an
  // empty value.
  std::optional<std::string> m_previousRuntime;
};

TEST_F(UnitLockTest, OneHolderPerSerialNumber)
{
  UnitLock first;
  UnitLock second;
  EXPECT_EQ(first.acquire("VTR61-0707"), UnitLock::eResult::eHeld);
  // Acquiring again a serial the same object holds still answers eHeld.
  EXPECT_EQ(first.acquire("VTR61-0707"), UnitLock::eResult::eHeld) << "already held";
  EXPECT_EQ(second.acquire("VTR61-0707"), UnitLock::eResult::eInUse);
  // An object refused one serial can still take another.
  EXPECT_EQ(second.acquire("VTR61-0708"), UnitLock::eResult::eHeld) << "another unit";
  second.release();
  first.release();
  // Once both have released, the serial is free for either object.
  EXPECT_EQ(second.acquire("VTR61-0707"), UnitLock::eResult::eHeld);
  UnitLock unnamed;
  // An empty serial gives no lock name at all.
  EXPECT_EQ(unnamed.acquire(""), UnitLock::eResult::eUnavailable);

  // A runtime folder that others may write into is not used.
  const auto shared = m_folder.path() / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((shared / "kelo").c_str(), 0777), 0);
  // The chmod is repeated because the umask may strip write bits from mkdir's 0777.
  ASSERT_EQ(::chmod((shared / "kelo").c_str(), 0777), 0);
  ::setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
  UnitLock unsafe;
  EXPECT_EQ(unsafe.acquire("VTR61-0709"), UnitLock::eResult::eUnavailable);
}

TEST_F(UnitLockTest, ASessionLeavesAUnitAnotherSessionHoldsAlone)
{
  // The index returned by plug is what count uses to read that unit's request log.
  const size_t index = plug(unit("VTR61-0710", 0x0180));
  UnitLock other;
  // The lock is taken before the session starts, so the session meets the unit already held.
  ASSERT_EQ(other.acquire("VTR61-0710"), UnitLock::eResult::eHeld);
  VTRUpdaterUpgradeLogic logic;
  ASSERT_TRUE(logic.scanForDevice());
  UpdateSession session(logic);
  ASSERT_TRUE(session.start(IUpdateSession::eStart::eSwitch));
  const std::vector<tUpdateSessionEvent> events = TestSupport::runSessionToEnd(session);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().outcome, tUpdateSessionEvent::eInUse);
  // No detach request means the unit was never asked to leave its firmware.
  EXPECT_EQ(count(index, Driver::Dfu::eRequest::eDetach), 0u) << "the unit was left alone";
  // Released only after the session has ended, so the lock was held for the whole run.
  other.release();
}

} // namespace
} // namespace Kelo
