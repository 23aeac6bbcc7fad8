/*
 * Keeps a process-wide, mutex-guarded table from entry numbers to pointer-and-length pairs,
 * counting the adds of each pair. It also turns entry numbers into text tokens and back. A token
 * is the fixed prefix, a per-process key made from the process id and random bits, a colon, and
 * the decimal entry number.
 */
#include "facet/clipboard/InternalObjectRegistry.h"

#include <charconv>
#include <cstdio>
#include <random>
#include <unistd.h>

namespace Kelo::Facet::DETAIL {

namespace {
constexpr std::string_view kTokenPrefix = "kelomark-internal:";
}

InternalObjectRegistry& InternalObjectRegistry::instance()
{
  static InternalObjectRegistry registry;
  return registry;
}

InternalObjectRegistry::InternalObjectRegistry()
{
  std::random_device random;
  char key[64];
  // The key is the process id, a dash and two random words as hex, so process 4242 gives "4242-"
  // followed by the hex digits.
  std::snprintf(key, sizeof key, "%d-%08x%08x", int(::getpid()), random(), random());
  m_processKey = key;
}

uint64_t InternalObjectRegistry::add(const tInternalObject& object)
{
  std::lock_guard lock(m_mutex);
  // A linear search matches on both pointer and length, so adding the same object again raises its
  // count instead of making a second entry.
  for (auto& [id, entry] : m_entries)
    if (entry.object.pointer == object.pointer && entry.object.length == object.length) {
      ++entry.references;
      return id;
    }
  // Numbers start at 1 and are never handed out twice, even after an entry is erased.
  const uint64_t id = m_next++;
  m_entries.emplace(id, tEntry{object, 1});
  return id;
}

void InternalObjectRegistry::remove(uint64_t id)
{
  std::lock_guard lock(m_mutex);
  const auto found = m_entries.find(id);
  // An unknown id is ignored.
  if (found != m_entries.end() && --found->second.references <= 0)
    m_entries.erase(found);
}

std::optional<tInternalObject> InternalObjectRegistry::find(uint64_t id) const
{
  std::lock_guard lock(m_mutex);
  const auto found = m_entries.find(id);
  if (found == m_entries.end())
    return std::nullopt;
  return found->second.object;
}

std::optional<uint64_t> InternalObjectRegistry::idOf(const tInternalObject& object) const
{
  std::lock_guard lock(m_mutex);
  for (const auto& [id, entry] : m_entries)
    if (entry.object.pointer == object.pointer && entry.object.length == object.length)
      return id;
  return std::nullopt;
}

std::string InternalObjectRegistry::token(uint64_t id) const
{
  return std::string(kTokenPrefix) + m_processKey + ":" + std::to_string(id);
}

std::optional<uint64_t> InternalObjectRegistry::idOfToken(std::string_view token) const
{
  if (token.substr(0, kTokenPrefix.size()) != kTokenPrefix)
    return std::nullopt;
  token.remove_prefix(kTokenPrefix.size());
  // Splits at the last colon: what precedes it must equal this process's key, and what follows it
  // is the entry number.
  const size_t colon = token.rfind(':');
  if (colon == std::string_view::npos || token.substr(0, colon) != m_processKey)
    return std::nullopt;
  const std::string_view digits = token.substr(colon + 1);
  uint64_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // from_chars must consume every character, so "12x" and an empty number are both refused; a
  // well-formed id must also still be registered.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
    return std::nullopt;
  if (!find(id))
    return std::nullopt;
  return id;
}

} // namespace Kelo::Facet::DETAIL
