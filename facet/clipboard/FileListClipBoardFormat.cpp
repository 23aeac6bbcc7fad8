/*
 * Converts between a list of UTF-8 paths and the file-list block. Paths are held as UTF-16
 * strings, and setPaths and paths convert at the edges. writeToMedium and readFromMedium carry the
 * paths through the header-plus-names layout, and writeToMedium allocates exactly byteSize bytes.
 * Reading accepts wide or narrow names, as chosen by the header's flag at byte 16, and replaces
 * the stored paths only after the header checks pass.
 */
#include "facet/clipboard/FileListClipBoardFormat.h"

#include "orbis/Utf.h"

namespace Kelo::Facet {

namespace {
// Reads little-endian, so the bytes 14 00 00 00 read as 20; the caller must make sure four bytes
// are readable.
uint32_t readUint32(const uint8_t* bytes)
{
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void writeUint32(uint8_t* bytes, uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}
} // namespace

const ClipBoardFormatHandle& FileListClipBoardFormat::standardHandle()
{
  static const ClipBoardFormatHandle handle("kelomark.filelist");
  return handle;
}

FileListClipBoardFormat::FileListClipBoardFormat() : ClipBoardFormat(standardHandle()) {}

void FileListClipBoardFormat::setPaths(const std::vector<std::string>& utf8Paths)
{
  m_paths.clear();
  for (const std::string& path : utf8Paths) {
    const std::vector<uint16_t> units = Orbis::utf8ToUtf16(path);
    m_paths.emplace_back(units.begin(), units.end());
  }
}

std::vector<std::string> FileListClipBoardFormat::paths() const
{
  std::vector<std::string> result;
  for (const std::u16string& path : m_paths) {
    const std::vector<uint16_t> units(path.begin(), path.end());
    result.push_back(Orbis::utf16ToUtf8(units));
  }
  return result;
}

size_t FileListClipBoardFormat::byteSize() const
{
  // Starts with the header plus the final empty name's two bytes, and each path adds two bytes per
  // unit plus two for its own zero; paths "a" and "bc" give 22 + 4 + 6 = 32.
  size_t size = kHeaderSize + 2;
  for (const std::u16string& path : m_paths)
    size += 2 * path.size() + 2;
  return size;
}

bool FileListClipBoardFormat::writeToMedium(ClipBoardMedium& medium) const
{
  // A name with a zero unit inside would end the list early.
  for (const std::u16string& path : m_paths)
    if (path.find(char16_t(0)) != std::u16string::npos)
      return false;
  // The block is zero-filled, so the header fields left unwritten and each name's terminator,
  // skipped by at += 2 below, are already zero.
  medium.assign(byteSize(), 0);
  writeUint32(medium.data(), kHeaderSize);
  writeUint32(medium.data() + 16, 1); // wide names
  size_t at = kHeaderSize;
  for (const std::u16string& path : m_paths) {
    for (const char16_t unit : path) {
      medium[at++] = static_cast<uint8_t>(unit & 0xFF);
      medium[at++] = static_cast<uint8_t>(unit >> 8);
    }
    at += 2;
  }
  return true;
}

bool FileListClipBoardFormat::readFromMedium(const ClipBoardMedium& medium)
{
  if (medium.size() < kHeaderSize)
    return false;
  const uint32_t offset = readUint32(medium.data());
  const bool wide = readUint32(medium.data() + 16) != 0;
  // The offset must lie between the end of the header and the end of the block; an offset equal to
  // the size reads as an empty list and still succeeds.
  if (offset < kHeaderSize || offset > medium.size())
    return false;
  std::vector<std::u16string> paths;
  size_t at = offset;
  // Only names that end inside the block count; the empty name ends the list.
  while (paths.size() < kMaximumPaths) {
    std::u16string name;
    bool terminated = false;
    if (wide) {
      for (; at + 1 < medium.size(); at += 2) {
        const auto unit = static_cast<char16_t>(medium[at] | (medium[at + 1] << 8));
        if (unit == 0) {
          at += 2;
          terminated = true;
          break;
        }
        name.push_back(unit);
      }
    } else {
      std::string narrow;
      for (; at < medium.size(); ++at) {
        if (medium[at] == 0) {
          ++at;
          terminated = true;
          break;
        }
        narrow.push_back(static_cast<char>(medium[at]));
      }
      // Narrow names are taken as UTF-8 and converted to UTF-16 like wide ones.
      const std::vector<uint16_t> units = Orbis::utf8ToUtf16(narrow);
      name.assign(units.begin(), units.end());
    }
    // An unterminated trailing name is dropped; in both cases the names read so far are kept and
    // the call still returns true.
    if (!terminated || name.empty())
      break;
    paths.push_back(std::move(name));
  }
  m_paths = std::move(paths);
  return true;
}

} // namespace Kelo::Facet
