#pragma once
// A byte storage: files, memory blocks and executable resources share this interface.
// Failures never throw: they show as short counts, -1 from tell, and the failed state.

#include <cstddef>
#include <cstdint>

namespace Kelo::Orbis {

class IStorage {
public:
  enum eMode : uint32_t { eClosedMode = 0, eRead = 1, eWrite = 2, eReadWrite = 3 };
  // The failed state stays until a successful absolute seek or a reopen.
  enum eState : uint32_t { eClosed = 0, eGood = 1, eEnd = 2, eFailed = 3 };
  enum eOrigin : int { eBegin = 0, eCurrent = 1, eFromEnd = 2 };

  virtual ~IStorage() = default;

  bool isOpen() const { return m_state != eClosed; }
  uint32_t mode() const { return m_mode; }
  uint32_t state() const { return m_state; }

  // Both do nothing and return 0 unless the state is good or end.
  virtual size_t read(void* destination, size_t count) = 0;
  virtual size_t write(const void* source, size_t count) = 0;

  // Position, or -1.
  int64_t tell() { return doTell(); }
  // A relative seek does nothing in the closed or failed state.
  void seek(int64_t offset, int origin);

protected:
  virtual int64_t doTell() = 0;
  virtual void doSeek(int64_t offset, int origin) = 0;

  bool canTransfer() const { return m_state == eGood || m_state == eEnd; }

  uint32_t m_mode = eClosedMode;
  uint32_t m_state = eClosed;
};

} // namespace Kelo::Orbis
