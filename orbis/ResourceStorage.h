#pragma once
// A storage over an executable resource: every operation goes to an inner memory storage over
// the resource's bytes, whose state is then copied.

#include "orbis/MemoryStorage.h"

#include <memory>

namespace Kelo::Orbis {

class ResourceStorage : public IStorage {
public:
  ResourceStorage() = default;
  ~ResourceStorage() override = default;

  // Attaches to the bytes of a resource (which belong to the module and are never freed).
  bool attach(const void* data, size_t size);
  void close();

  size_t read(void* destination, size_t count) override;
  size_t write(const void* source, size_t count) override;

  const MemoryStorage* inner() const { return m_inner.get(); }

protected:
  int64_t doTell() override;
  void doSeek(int64_t offset, int origin) override;

private:
  void copyInnerState();

  std::unique_ptr<MemoryStorage> m_inner;
};

} // namespace Kelo::Orbis
