#include "trellis/style/InternedName.h"

#include <mutex>
#include <unordered_set>

namespace Kelo::Trellis {
namespace {

struct TransparentHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

struct NameTable {
  std::mutex mutex;
  // Node-based, so the address of an entry never changes once inserted.
  std::unordered_set<std::string, TransparentHash, std::equal_to<>> entries;
};

NameTable& table()
{
  // Never destroyed: names may be held by objects that outlive every other static.
  static NameTable* instance = new NameTable;
  return *instance;
}

const std::string* intern(std::string_view text)
{
  NameTable& names = table();
  std::lock_guard lock(names.mutex);
  auto found = names.entries.find(text);
  if (found == names.entries.end()) {
    found = names.entries.emplace(text).first;
  }
  return &*found;
}

} // namespace

InternedName::InternedName()
{
  static const std::string* const emptyEntry = intern({});
  m_entry = emptyEntry;
}

InternedName::InternedName(std::string_view text) : m_entry(intern(text)) {}

} // namespace Kelo::Trellis
