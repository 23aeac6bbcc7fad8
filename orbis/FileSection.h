#pragma once
// A large resource of another program, mapped read-only from that program's file on disk: how
// one installed program uses the firmware image another one carries, so the image is installed
// once and still never copied. Large resources sit in ELF sections named after their type and
// name (see largeResourceSection), which is what makes them findable in a file that is not loaded.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Kelo::Orbis {

// The section that holds the large resource `type`/`name`: ".kelo.large.<TYPE>.<NAME>", upper
// case, as kelo_add_resources names it.
std::string largeResourceSection(std::string_view type, std::string_view name);

class MappedFileSection {
public:
  // The section's bytes mapped from the ELF file at `path`; nothing when the file cannot be read,
  // is not a 64-bit ELF file of this machine's byte order, or has no such section (or an empty
  // one, or one outside the file).
  static std::optional<MappedFileSection> map(const std::filesystem::path& path, std::string_view section);

  MappedFileSection(MappedFileSection&& other) noexcept;
  MappedFileSection& operator=(MappedFileSection&& other) noexcept;
  MappedFileSection(const MappedFileSection&) = delete;
  MappedFileSection& operator=(const MappedFileSection&) = delete;
  ~MappedFileSection();

  std::span<const std::byte> bytes() const { return {m_begin, m_size}; }

private:
  MappedFileSection(void* mapping, size_t mappingLength, const std::byte* begin, size_t size);

  void* m_mapping = nullptr;
  size_t m_mappingLength = 0;
  const std::byte* m_begin = nullptr;
  size_t m_size = 0;
};

} // namespace Kelo::Orbis
