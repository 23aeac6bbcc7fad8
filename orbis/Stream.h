#pragma once
// What clients hold (through std::shared_ptr): a reference to one storage that they read,
// write, seek and tell through.

#include "orbis/FileStorage.h"
#include "orbis/IStorage.h"

namespace Kelo::Orbis {

class Stream {
public:
  Stream() = default;
  explicit Stream(IStorage* storage) : m_storage(storage) {}
  virtual ~Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  IStorage* storage() const { return m_storage; }

protected:
  IStorage* m_storage = nullptr;
  uint32_t m_flags = 1;
};

// A stream that carries its own file storage.
template <class TBase> class FileStreamBase : public TBase {
public:
  FileStreamBase() { this->m_storage = &m_fileStorage; }

  bool open(const std::filesystem::path& path, int mode, int lock = FileStorage::eNoLock)
  {
    return m_fileStorage.open(path, mode, lock);
  }
  FileStorage& fileStorage() { return m_fileStorage; }

private:
  FileStorage m_fileStorage;
};

class FileStream : public FileStreamBase<Stream> {};

} // namespace Kelo::Orbis
