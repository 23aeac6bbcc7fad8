#pragma once
// A storage over a block of memory: either attached to bytes it does not own (fixed size), or
// owning a buffer that grows by a step or a factor as it is written past its end.

#include "orbis/IStorage.h"

#include <memory>

namespace Kelo::Orbis {

class MemoryStorage : public IStorage {
public:
  // Start size for factor growth of an empty owned buffer, which multiplying could never grow.
  static constexpr size_t kFactorGrowthStartSize = 256;

  MemoryStorage() = default;
  ~MemoryStorage() override = default;
  MemoryStorage(const MemoryStorage&) = delete;
  MemoryStorage& operator=(const MemoryStorage&) = delete;

  // A non-owning, non-growing storage over existing bytes: mode read, state good, position 0.
  // A null pointer fails. Writes go into the bytes, up to their end.
  bool attach(void* data, size_t size);
  // As above over bytes that must not change (a resource in read-only pages): a write writes
  // nothing and sets the failed state.
  bool attach(const void* data, size_t size);

  // An owned, zero-filled buffer of `size` bytes, open for reading and writing. Writing past the
  // end grows it to a multiple of `growthStep` when the step is non-zero, else by (1 + factor)
  // until it fits when the factor is positive; `fixedSize` refuses growth.
  void create(size_t size, size_t growthStep, float growthFactor = 0.0f, bool fixedSize = false);

  void close();

  size_t read(void* destination, size_t count) override;
  size_t write(const void* source, size_t count) override;

  const uint8_t* data() const { return m_buffer; }
  size_t size() const { return m_size; }

protected:
  int64_t doTell() override;
  void doSeek(int64_t offset, int origin) override;

private:
  bool grow(size_t required);
  void markEndReached();

  bool attachBytes(uint8_t* data, size_t size, bool writable);

  bool m_owning = false;
  bool m_writable = false;
  bool m_fixedSize = true;
  uint8_t* m_buffer = nullptr;
  size_t m_size = 0;
  size_t m_growthStep = 0;
  float m_growthFactor = 0.0f;
  size_t m_position = 0;
  std::unique_ptr<uint8_t[]> m_ownedBuffer;
};

} // namespace Kelo::Orbis
