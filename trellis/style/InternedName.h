#pragma once
// A process-wide interned text: equal texts give the same handle, so names compare and hash by
// identity. The empty name has a handle of its own, which selectors read as "any".

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Kelo::Trellis {

class InternedName {
public:
  // The empty name.
  InternedName();
  explicit InternedName(std::string_view text);

  const std::string& text() const { return *m_entry; }
  bool empty() const { return m_entry->empty(); }

  bool operator==(const InternedName& other) const { return m_entry == other.m_entry; }
  // An arbitrary but stable order for ordered containers; not alphabetical.
  bool operator<(const InternedName& other) const { return std::less<>()(m_entry, other.m_entry); }

  size_t hash() const { return std::hash<const void*>()(m_entry); }

private:
  // Entries live until the process ends, so handles stay valid in static objects too.
  const std::string* m_entry;
};

} // namespace Kelo::Trellis

template <> struct std::hash<Kelo::Trellis::InternedName> {
  size_t operator()(const Kelo::Trellis::InternedName& name) const { return name.hash(); }
};
