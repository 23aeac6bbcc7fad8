#pragma once
// The objects of this process that are on offer in the internal clipboard format. Other programs
// (and the selection itself) only ever see a token naming this process and an entry number; a
// token is turned back into an object only when it names this process and the entry is still
// registered, so no pointer is ever taken from outside.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Kelo::Facet::DETAIL {

struct tInternalObject {
  const void* pointer = nullptr;
  uint64_t length = 0;
};

class InternalObjectRegistry {
public:
  static InternalObjectRegistry& instance();

  // Registers the object (again, when it is already there) and answers its entry number.
  uint64_t add(const tInternalObject& object);
  // Takes one registration back; the entry goes when the last one is taken.
  void remove(uint64_t id);
  std::optional<tInternalObject> find(uint64_t id) const;
  std::optional<uint64_t> idOf(const tInternalObject& object) const;

  // The token for an entry, and the entry a token names (none for another process's token).
  std::string token(uint64_t id) const;
  std::optional<uint64_t> idOfToken(std::string_view token) const;

private:
  InternalObjectRegistry();

  struct tEntry {
    tInternalObject object;
    int references = 0;
  };
  mutable std::mutex m_mutex;
  std::unordered_map<uint64_t, tEntry> m_entries;
  uint64_t m_next = 1;
  // Random per process, so that a token of an earlier process with the same id means nothing.
  std::string m_processKey;
};

} // namespace Kelo::Facet::DETAIL
