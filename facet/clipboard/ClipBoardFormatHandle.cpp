/*
 * Gives each clipboard format name a number that stays fixed for the life of the process. The two
 * standard names map straight to their constants and never enter the table. Every other name is
 * numbered from kFirstRegistered on, in the order first seen, and is kept in two maps so a name
 * can be looked up by number and a number by name. A mutex guards the table because handles can be
 * made from any thread and during static initialisation.
 */
#include "facet/clipboard/ClipBoardFormatHandle.h"

#include <map>
#include <mutex>

namespace Kelo::Facet {

namespace {
constexpr std::string_view kUnicodeTextName = "kelomark.unicodetext";
constexpr std::string_view kFileListName = "kelomark.filelist";

// Handles are made during static initialisation, so the table is built on first use.
struct tRegistry {
  std::mutex mutex;
  // The transparent comparator lets find() take a string_view without first building a
  // std::string.
  std::map<std::string, uint32_t, std::less<>> numbers;
  std::map<uint32_t, std::string> names;
  uint32_t next = ClipBoardFormatHandle::kFirstRegistered;
};

tRegistry& registry()
{
  static tRegistry instance;
  return instance;
}
} // namespace

ClipBoardFormatHandle::ClipBoardFormatHandle(std::string_view name) : m_name(name)
{
  if (name == kUnicodeTextName) {
    m_number = kUnicodeText;
    return;
  }
  if (name == kFileListName) {
    m_number = kFileList;
    return;
  }
  tRegistry& table = registry();
  std::lock_guard lock(table.mutex);
  const auto found = table.numbers.find(name);
  if (found != table.numbers.end()) {
    m_number = found->second;
    return;
  }
  // A name is only given a new number after the find above missed, so a repeated name gets the
  // number it was first given.
  m_number = table.next++;
  table.numbers.emplace(m_name, m_number);
  table.names.emplace(m_number, m_name);
}

uint32_t ClipBoardFormatHandle::lookup(std::string_view name)
{
  if (name == kUnicodeTextName)
    return kUnicodeText;
  if (name == kFileListName)
    return kFileList;
  tRegistry& table = registry();
  std::lock_guard lock(table.mutex);
  const auto found = table.numbers.find(name);
  // Unlike the constructor, this does not add the name, so a miss answers 0.
  return found == table.numbers.end() ? 0 : found->second;
}

std::string ClipBoardFormatHandle::nameOf(uint32_t number)
{
  if (number == kUnicodeText)
    return std::string(kUnicodeTextName);
  if (number == kFileList)
    return std::string(kFileListName);
  tRegistry& table = registry();
  std::lock_guard lock(table.mutex);
  const auto found = table.names.find(number);
  // Numbers never handed out, 0 among them, give an empty name.
  return found == table.names.end() ? std::string() : found->second;
}

} // namespace Kelo::Facet
