/*
 * Maps one named section of a 64-bit little-endian ELF file into memory, read-only. findSection
 * uses readAt to read the header, the section table and the section-name table, checking each
 * range against the file size. map then turns the offset it finds into a page-aligned private
 * mapping. MappedFileSection owns that mapping and unmaps it when destroyed; a move passes
 * ownership on by nulling the source. largeResourceSection builds the section name that a resource
 * type and name are looked up under.
 */
#include "orbis/FileSection.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

namespace Kelo::Orbis {

namespace {

// Reads exactly `length` bytes at `offset`; false on a short read.
bool readAt(int fd, uint64_t offset, void* out, size_t length)
{
  auto* bytes = static_cast<char*>(out);
  while (length > 0) {
    // pread leaves the descriptor's file offset unchanged. A zero return or an error ends the read
    // as a failure, while a partial read continues from where it stopped.
    const ssize_t n = ::pread(fd, bytes, length, off_t(offset));
    if (n <= 0)
      return false;
    bytes += n;
    offset += uint64_t(n);
    length -= size_t(n);
  }
  return true;
}

struct tSection {
  uint64_t offset;
  uint64_t size;
};

// Finds the section by name in the section header table; every offset is checked against the
// file's size, so a truncated or hostile file gives nothing rather than a read past its end.
std::optional<tSection> findSection(int fd, uint64_t fileSize, std::string_view name)
{
  Elf64_Ehdr header{};
  // Only 64-bit little-endian ELF with standard-sized section headers, and a name-table index
  // inside the table, is accepted; anything else gives nullopt.
  if (!readAt(fd, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum)
    return std::nullopt;
  const uint64_t tableSize = uint64_t(header.e_shnum) * sizeof(Elf64_Shdr);
  // Written as a subtraction so it cannot overflow: e_shoff is first kept within the file, and
  // then the table must fit in the bytes after it.
  if (header.e_shoff > fileSize || tableSize > fileSize - header.e_shoff)
    return std::nullopt;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!readAt(fd, header.e_shoff, sections.data(), size_t(tableSize)))
    return std::nullopt;
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  // The name table is limited to 1 << 24 bytes. It is read into a buffer one byte longer whose
  // last byte stays zero, so the last name is terminated even when the file's table has no
  // terminator.
  if (names.sh_offset > fileSize || names.sh_size > fileSize - names.sh_offset || names.sh_size > (1u << 24))
    return std::nullopt;
  std::vector<char> text(size_t(names.sh_size) + 1, '\0');
  if (!readAt(fd, names.sh_offset, text.data(), size_t(names.sh_size)))
    return std::nullopt;
  for (const Elf64_Shdr& section : sections) {
    // sh_name is an offset into the name table, and only PROGBITS sections, which hold file data,
    // are matched.
    if (section.sh_name >= names.sh_size || section.sh_type != SHT_PROGBITS)
      continue;
    if (std::string_view(text.data() + section.sh_name) != name)
      continue;
    // The first section with that name decides: if it is empty or reaches past the file, the
    // result is nothing, and no later section is tried.
    if (section.sh_size == 0 || section.sh_offset > fileSize || section.sh_size > fileSize - section.sh_offset)
      return std::nullopt;
    return tSection{section.sh_offset, section.sh_size};
  }
  return std::nullopt;
}

} // namespace

std::string largeResourceSection(std::string_view type, std::string_view name)
{
  // Both parts are upper-cased byte by byte: type "png" and name "logo" give
  // ".kelo.large.PNG.LOGO".
  std::string section = ".kelo.large.";
  for (const char c : type)
    section += char(std::toupper(static_cast<unsigned char>(c)));
  section += '.';
  for (const char c : name)
    section += char(std::toupper(static_cast<unsigned char>(c)));
  return section;
}

std::optional<MappedFileSection> MappedFileSection::map(const std::filesystem::path& path, std::string_view section)
{
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  struct stat status {};
  std::optional<tSection> found;
  // Only regular files are searched; a failed fstat or any other file type leaves `found` empty.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
    found = findSection(fd, uint64_t(status.st_size), section);
  if (!found) {
    ::close(fd);
    return std::nullopt;
  }
  // The mapping starts at the page that holds the section's first byte.
  const auto page = uint64_t(::sysconf(_SC_PAGESIZE));
  // mmap needs a page-aligned offset. With 4096-byte pages and a section at 5000 of size 100,
  // start is 4096, length is 1004, and begin lies 904 bytes into the mapping.
  const uint64_t start = found->offset / page * page;
  const size_t length = size_t(found->offset - start + found->size);
  void* mapping = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, off_t(start));
  ::close(fd);
  // The mapping stays valid after its descriptor is closed; a failed mmap gives nullopt.
  if (mapping == MAP_FAILED)
    return std::nullopt;
  const auto* begin = static_cast<const std::byte*>(mapping) + (found->offset - start);
  return MappedFileSection(mapping, length, begin, size_t(found->size));
}

MappedFileSection::MappedFileSection(void* mapping, size_t mappingLength, const std::byte* begin, size_t size)
    : m_mapping(mapping), m_mappingLength(mappingLength), m_begin(begin), m_size(size)
{
}

MappedFileSection::MappedFileSection(MappedFileSection&& other) noexcept
    : m_mapping(std::exchange(other.m_mapping, nullptr)), m_mappingLength(std::exchange(other.m_mappingLength, 0)),
      m_begin(std::exchange(other.m_begin, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

MappedFileSection& MappedFileSection::operator=(MappedFileSection&& other) noexcept
{
  if (this != &other) {
    // The mapping this object held is released first. Then the other object's mapping is taken,
    // leaving `other` empty so that its destructor unmaps nothing.
    if (m_mapping != nullptr)
      ::munmap(m_mapping, m_mappingLength);
    m_mapping = std::exchange(other.m_mapping, nullptr);
    m_mappingLength = std::exchange(other.m_mappingLength, 0);
    m_begin = std::exchange(other.m_begin, nullptr);
    m_size = std::exchange(other.m_size, 0);
  }
  return *this;
}

MappedFileSection::~MappedFileSection()
{
  // A moved-from object has a null m_mapping and is skipped.
  if (m_mapping != nullptr)
    ::munmap(m_mapping, m_mappingLength);
}

} // namespace Kelo::Orbis
