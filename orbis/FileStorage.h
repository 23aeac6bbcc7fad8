#pragma once
// A storage over a file on disk, read and written through a C stream.

#include "orbis/IStorage.h"

#include <cstdio>
#include <filesystem>

namespace Kelo::Orbis {

class FileStorage : public IStorage {
public:
  enum eLock : int { eNoLock = 0, eLockOrFail = 1, eLockAndWait = 2 };

  FileStorage() = default;
  ~FileStorage() override;
  FileStorage(const FileStorage&) = delete;
  FileStorage& operator=(const FileStorage&) = delete;

  // Mode read ("rb"), write ("wb"), or read and write ("r+b", or "w+b" when the file does not
  // exist); any other mode fails. Lock 1 takes an exclusive lock of the whole file and fails at
  // once when another holder has it; lock 2 waits for it. An open storage is closed first.
  bool open(const std::filesystem::path& path, int mode, int lock = eNoLock);
  // Flushes, unlocks and closes the file; clears mode, path, size and the lock flag.
  void close();

  size_t read(void* destination, size_t count) override;
  size_t write(const void* source, size_t count) override;

  const std::filesystem::path& path() const { return m_path; }
  // The file's size when it was opened.
  int64_t fileSize() const { return m_fileSize; }
  bool locked() const { return m_locked; }

protected:
  int64_t doTell() override;
  void doSeek(int64_t offset, int origin) override;

private:
  enum class eLastTransfer { eNone, eRead, eWrite };
  void switchDirection(eLastTransfer next);

  std::filesystem::path m_path;
  std::FILE* m_file = nullptr;
  int64_t m_fileSize = 0;
  bool m_locked = false;
  eLastTransfer m_lastTransfer = eLastTransfer::eNone;
};

} // namespace Kelo::Orbis
