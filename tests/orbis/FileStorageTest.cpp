/*
 * Tests FileStorage, the file-backed storage. It covers which opens are refused and how reads,
 * writes, seeks and the failed state interact. It also covers the optional exclusive lock against
 * another process, a waiting thread and a second storage in the same process. Each test works in a
 * folder named after the process id and the test name, which TearDown removes. LockHolder forks a
 * child that takes the lock and answers over a pipe before the parent continues, so the lock is
 * known to be held when the test tries it.
 */
#include "orbis/FileStorage.h"
#include "orbis/Stream.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace Kelo::Orbis;
namespace fs = std::filesystem;

namespace {
class FileStorageTest : public testing::Test {
protected:
  void SetUp() override
  {
    // The pid and test name keep parallel runs and separate tests from sharing files.
    m_folder = fs::temp_directory_path() / ("orbis-file-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_folder);
  }
  void TearDown() override { fs::remove_all(m_folder); }

  fs::path writeFile(const char* name, const std::string& content)
  {
    fs::path path = m_folder / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  fs::path m_folder;
};

// A child process that holds an exclusive lock on a file until told to let go.
class LockHolder {
public:
  explicit LockHolder(const fs::path& path)
  {
    // ready carries the child's result to the parent. release is written by the parent so the
    // child can exit, which drops its lock.
    int ready[2], release[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(release), 0);
    m_child = ::fork();
    if (m_child == 0) {
      FileStorage storage;
      const bool locked = storage.open(path, FileStorage::eRead, FileStorage::eLockOrFail);
      char byte = locked ? 'L' : 'F';
      // 'L' means locked and 'F' means failed. The parent expects 'L'.
      [[maybe_unused]] auto w = ::write(ready[1], &byte, 1);
      [[maybe_unused]] auto r = ::read(release[0], &byte, 1);
      ::_exit(0);
    }
    char byte = 0;
    // Blocks until the child has tried the lock, so the test never runs ahead of it.
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'L');
    // Only the write end of release is kept. Every other pipe end is closed in the parent.
    m_release = release[1];
    ::close(ready[0]);
    ::close(ready[1]);
    ::close(release[0]);
  }
  void release()
  {
    // m_child is -1 after a release, or after a failed fork, so a second call such as the one from
    // the destructor does nothing.
    if (m_child <= 0)
      return;
    char byte = 'x';
    [[maybe_unused]] auto w = ::write(m_release, &byte, 1);
    ::close(m_release);
    ::waitpid(m_child, nullptr, 0);
    m_child = -1;
  }
  ~LockHolder() { release(); }

private:
  pid_t m_child = -1;
  int m_release = -1;
};
} // namespace

TEST_F(FileStorageTest, ModesAndTheirRefusals)
{
  const fs::path existing = writeFile("existing.bin", "0123456789");
  const fs::path missing = m_folder / "missing.bin";
  FileStorage storage;

  EXPECT_FALSE(storage.open(missing, FileStorage::eRead));
  EXPECT_FALSE(storage.open(m_folder, FileStorage::eRead)) << "a folder is not a file";
  // 0 and 4 are not valid modes. None of the refused opens may create the missing file.
  EXPECT_FALSE(storage.open(existing, 0));
  EXPECT_FALSE(storage.open(existing, 4));
  EXPECT_FALSE(fs::exists(missing));

  ASSERT_TRUE(storage.open(existing, FileStorage::eRead));
  EXPECT_EQ(storage.mode(), IStorage::eRead);
  EXPECT_EQ(storage.state(), IStorage::eGood);
  EXPECT_EQ(storage.fileSize(), 10);
  EXPECT_FALSE(storage.locked());

  // Read and write keeps the content of an existing file.
  ASSERT_TRUE(storage.open(existing, FileStorage::eReadWrite));
  EXPECT_EQ(storage.fileSize(), 10);

  // Read and write creates a missing file.
  ASSERT_TRUE(storage.open(missing, FileStorage::eReadWrite));
  EXPECT_TRUE(fs::exists(missing));
  EXPECT_EQ(storage.fileSize(), 0);

  storage.close();
  EXPECT_FALSE(storage.isOpen());
  EXPECT_EQ(storage.mode(), IStorage::eClosedMode);
  EXPECT_TRUE(storage.path().empty());
  // A closed storage reports -1 as its position.
  EXPECT_EQ(storage.tell(), -1);
}

TEST_F(FileStorageTest, ReadWriteSeekAndTell)
{
  const fs::path path = writeFile("data.bin", "abcdefghij");
  FileStorage storage;
  ASSERT_TRUE(storage.open(path, FileStorage::eReadWrite));
  char buffer[4] = {};
  EXPECT_EQ(storage.read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  // Switching from reading to writing without a seek in between must work.
  EXPECT_EQ(storage.write("XY", 2), 2u);
  // 3 bytes read plus 2 written leave the position at 5, so the next read gets f and g.
  EXPECT_EQ(storage.tell(), 5);
  EXPECT_EQ(storage.read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "fg");

  // From 2 bytes before the end, a 4-byte read gets only i and j, and the storage fails.
  storage.seek(-2, IStorage::eFromEnd);
  EXPECT_EQ(storage.read(buffer, 4), 2u);
  EXPECT_EQ(storage.state(), IStorage::eFailed);
  // A relative seek does not leave the failed state; an absolute one does.
  storage.seek(0, IStorage::eCurrent);
  EXPECT_EQ(storage.state(), IStorage::eFailed);
  EXPECT_EQ(storage.read(buffer, 1), 0u);
  storage.seek(0, IStorage::eBegin);
  EXPECT_EQ(storage.state(), IStorage::eGood);
  storage.close();

  std::ifstream in(path, std::ios::binary);
  // XY replaced d and e in place, and the rest of the file is unchanged.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abcXYfghij");
}

TEST_F(FileStorageTest, ReadOnlyStorageRefusesWrites)
{
  const fs::path path = writeFile("read-only.bin", "abc");
  FileStorage storage;
  ASSERT_TRUE(storage.open(path, FileStorage::eRead));
  EXPECT_EQ(storage.write("x", 1), 0u);
  EXPECT_EQ(storage.state(), IStorage::eFailed);
}

TEST_F(FileStorageTest, LockHeldByAnotherProcessFailsAtOnce)
{
  const fs::path path = writeFile("locked.bin", "data");
  LockHolder holder(path);
  FileStorage storage;
  // eLockOrFail returns false at once instead of waiting, and leaves the storage failed.
  EXPECT_FALSE(storage.open(path, FileStorage::eRead, FileStorage::eLockOrFail));
  EXPECT_EQ(storage.state(), IStorage::eFailed);
  holder.release();
  ASSERT_TRUE(storage.open(path, FileStorage::eRead, FileStorage::eLockOrFail));
  EXPECT_TRUE(storage.locked());
}

TEST_F(FileStorageTest, WaitingLockIsGrantedWhenTheHolderLetsGo)
{
  const fs::path path = writeFile("wait.bin", "data");
  LockHolder holder(path);
  std::atomic<bool> opened{false};
  // The release may come before or after the thread asks for the lock. In both orders eLockAndWait
  // must succeed.
  std::thread waiter([&] {
    FileStorage storage;
    opened = storage.open(path, FileStorage::eReadWrite, FileStorage::eLockAndWait);
  });
  holder.release();
  waiter.join();
  EXPECT_TRUE(opened);
}

TEST_F(FileStorageTest, TwoStoragesOfOneProcessExcludeEachOther)
{
  const fs::path path = writeFile("twice.bin", "data");
  FileStorage first, second;
  ASSERT_TRUE(first.open(path, FileStorage::eRead, FileStorage::eLockOrFail));
  // The lock also shuts out a second storage of this process, not only other processes.
  EXPECT_FALSE(second.open(path, FileStorage::eRead, FileStorage::eLockOrFail));
  first.close();
  EXPECT_TRUE(second.open(path, FileStorage::eRead, FileStorage::eLockOrFail));
}

TEST_F(FileStorageTest, FileStreamCarriesItsStorage)
{
  const fs::path path = writeFile("stream.bin", "xyz");
  auto stream = std::make_shared<FileStream>();
  ASSERT_TRUE(stream->open(path, FileStorage::eRead));
  // The stream's general storage pointer is its own FileStorage.
  ASSERT_EQ(stream->storage(), &stream->fileStorage());
  char buffer[3];
  EXPECT_EQ(stream->storage()->read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "xyz");
}
