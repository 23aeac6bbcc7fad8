/*
 * Implements IStorage over a C stream opened with fopen, with an optional exclusive flock on the
 * whole file. A storage must be opened before it is read or written. Reads and writes record their
 * direction so a positioning call can be made between them. Each short transfer and each failed
 * seek or tell sets the failed state.
 */
#include "orbis/FileStorage.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>

namespace Kelo::Orbis {

FileStorage::~FileStorage()
{
  close();
}

bool FileStorage::open(const std::filesystem::path& path, int mode, int lock)
{
  if (m_file)
    close();

  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // A missing file is not an error here; it only makes exists false, so read and write mode can
  // create it.
  if (error && error != std::errc::no_such_file_or_directory)
    return false;
  const bool exists = std::filesystem::exists(status);
  if (mode == eRead && std::filesystem::is_directory(status))
    return false;

  const char* fopenMode = nullptr;
  switch (mode) {
  case eRead: fopenMode = "rb"; break;
  case eWrite: fopenMode = "wb"; break;
  // "r+b" needs an existing file and keeps its contents; "w+b" creates the file.
  case eReadWrite: fopenMode = exists ? "r+b" : "w+b"; break;
  default: return false;
  }

  std::FILE* file = std::fopen(path.c_str(), fopenMode);
  if (!file) {
    // Only an fopen or lock failure marks the storage failed; earlier rejections leave it closed.
    m_state = eFailed;
    return false;
  }

  // flock locks belong to the open file, whatever its access mode, and conflict between two
  // storages of one process as well as between processes.
  if (lock == eLockOrFail || lock == eLockAndWait) {
    int result;
    // Retries only when a signal interrupts; with LOCK_NB a held lock fails at once instead of
    // waiting.
    do
      result = ::flock(::fileno(file), LOCK_EX | (lock == eLockOrFail ? LOCK_NB : 0));
    while (result != 0 && errno == EINTR);
    if (result != 0) {
      // The stream is closed so a storage that failed to lock holds no file.
      std::fclose(file);
      m_state = eFailed;
      return false;
    }
  }

  struct stat info {};
  // If fstat fails, the size reads as 0 rather than failing the open.
  m_fileSize = ::fstat(::fileno(file), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
  m_file = file;
  m_mode = static_cast<uint32_t>(mode);
  m_state = eGood;
  m_locked = lock == eLockOrFail || lock == eLockAndWait;
  m_path = path;
  m_lastTransfer = eLastTransfer::eNone;
  return true;
}

void FileStorage::close()
{
  if (m_file) {
    std::fflush(m_file);
    if (m_locked)
      ::flock(::fileno(m_file), LOCK_UN);
    std::fclose(m_file);
    m_file = nullptr;
  }
  m_mode = eClosedMode;
  m_state = eClosed;
  m_path.clear();
  m_fileSize = 0;
  m_locked = false;
  m_lastTransfer = eLastTransfer::eNone;
}

// C streams need a positioning call between a read and a write in either order.
void FileStorage::switchDirection(eLastTransfer next)
{
  // Seeks only when the direction changes; after an explicit seek m_lastTransfer is eNone, so no
  // extra seek is made.
  if (m_lastTransfer != eLastTransfer::eNone && m_lastTransfer != next)
    std::fseek(m_file, 0, SEEK_CUR);
  m_lastTransfer = next;
}

size_t FileStorage::read(void* destination, size_t count)
{
  if (!canTransfer() || !m_file)
    return 0;
  switchDirection(eLastTransfer::eRead);
  const size_t done = std::fread(destination, 1, count, m_file);
  // Any short count, whether from end of file or an error, sets the failed state.
  if (done != count)
    m_state = eFailed;
  else
    m_state = std::feof(m_file) ? eEnd : eGood;
  return done;
}

size_t FileStorage::write(const void* source, size_t count)
{
  if (!canTransfer() || !m_file)
    return 0;
  switchDirection(eLastTransfer::eWrite);
  const size_t done = std::fwrite(source, 1, count, m_file);
  m_state = done == count ? eGood : eFailed;
  return done;
}

int64_t FileStorage::doTell()
{
  if (!m_file)
    return -1;
  const int64_t position = ::ftello(m_file);
  if (position < 0)
    m_state = eFailed;
  return position;
}

void FileStorage::doSeek(int64_t offset, int origin)
{
  if (!m_file)
    return;
  int whence;
  switch (origin) {
  case eBegin: whence = SEEK_SET; break;
  case eCurrent: whence = SEEK_CUR; break;
  case eFromEnd: whence = SEEK_END; break;
  // An unknown origin leaves position and state unchanged.
  default: return;
  }
  if (::fseeko(m_file, offset, whence) != 0) {
    m_state = eFailed;
    return;
  }
  // The seek itself is the positioning call the stream needs, so the next transfer need not make
  // one.
  m_lastTransfer = eLastTransfer::eNone;
  // A successful seek clears the failed state, but IStorage::seek lets only absolute seeks reach
  // here from that state. The end state is kept.
  if (m_state == eClosed || m_state == eFailed)
    m_state = eGood;
}

} // namespace Kelo::Orbis
