/*
 * Reads style sheet text from files, streams, resources or C strings, checks its byte-order mark
 * and runs a StyleGrammar over it. It collects what the grammar hands back: parsed styles, named
 * constants and errors kept by source path and line, each error also sent to the style error
 * listeners. An import re-enters parseFile or importFromResources on this same parser, so
 * constants and styles accumulate across files. m_currentSourcePath and m_encoding are saved
 * before each import and restored after it.
 */
#include "trellis/style/StyleParser2.h"

#include "orbis/Stream.h"
#include "trellis/style/StyleErrorListeners.h"
#include "trellis/style/StyleGrammar.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace Kelo::Trellis {
namespace {

// Import names stay below the folder they are looked up in: no absolute paths, no "..".
bool isSafeImportName(const std::string& name)
{
  // An empty name, one holding a NUL or one starting with '/' is refused; each path element is
  // then checked, so "a/../b" is refused too.
  if (name.empty() || name.find('\0') != std::string::npos || name.front() == '/') {
    return false;
  }
  for (const auto& part : std::filesystem::path(name)) {
    if (part == "..") {
      return false;
    }
  }
  return true;
}

} // namespace

StyleParser2::StyleParser2(StyleSheet* target, IResourceManager* resources) : m_target(target), m_resources(resources)
{
}

StyleParser2::~StyleParser2() = default;

StyleParser2::eEncoding StyleParser2::detectEncoding(const char* data, size_t size)
{
  // With three bytes or fewer no mark is recognised, since the UTF-32 checks read a fourth byte.
  if (size <= 3) {
    return eNoMark;
  }
  auto b = [data](size_t index) { return static_cast<unsigned char>(data[index]); };
  if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
    return eUTF8;
  }
  if (b(0) == 0x00 && b(1) == 0x00 && b(2) == 0xFE && b(3) == 0xFF) {
    return eUTF32BigEndian;
  }
  if (b(0) == 0xFF && b(1) == 0xFE) {
    // FF FE followed by two zero bytes is taken as the UTF-32 little-endian mark, anything else
    // after FF FE as UTF-16.
    return b(2) != 0 || b(3) != 0 ? eUTF16LittleEndian : eUTF32LittleEndian;
  }
  if (b(0) == 0xFE && b(1) == 0xFF) {
    return eUTF16BigEndian;
  }
  return eNoMark;
}

bool StyleParser2::readStream(Orbis::Stream& stream, std::vector<char>& buffer) const
{
  Orbis::IStorage* storage = stream.storage();
  if (!storage || !storage->isOpen()) {
    return false;
  }
  // The size is found by seeking to the end; a storage that does not report position 0 after
  // seeking back is refused.
  storage->seek(0, Orbis::IStorage::eFromEnd);
  int64_t size = storage->tell();
  storage->seek(0, Orbis::IStorage::eBegin);
  if (size < 0 || storage->tell() != 0) {
    return false;
  }
  buffer.resize(static_cast<size_t>(size));
  // A short read fails the whole read.
  return storage->read(buffer.data(), buffer.size()) == buffer.size();
}

bool StyleParser2::parseFile(const std::filesystem::path& path)
{
  Orbis::FileStream stream;
  if (!stream.open(path, Orbis::IStorage::eRead)) {
    return false;
  }
  std::vector<char> buffer;
  if (!readStream(stream, buffer)) {
    return false;
  }
  // Set before parsing so errors, and imports looked up beside this file, refer to this path.
  m_currentSourcePath = path.string();
  return parseBuffer(buffer.data(), buffer.size(), m_currentSourcePath);
}

bool StyleParser2::parseStream(Orbis::Stream& stream, const std::string& sourceName)
{
  std::vector<char> buffer;
  if (!readStream(stream, buffer)) {
    return false;
  }
  // m_currentSourcePath is left as it is; sourceName only reaches the grammar.
  return parseBuffer(buffer.data(), buffer.size(), sourceName);
}

bool StyleParser2::processString(const char* text)
{
  if (!text) {
    return false;
  }
  // C strings are always taken as having no mark.
  m_encoding = eNoMark;
  StyleGrammar grammar(*this, kStringSourceName);
  return grammar.parse(text, text + std::strlen(text));
}

bool StyleParser2::parseBuffer(const char* data, size_t size, const std::string& sourceName)
{
  // Null data is accepted only with size zero, which parses as an empty text.
  if (!data && size != 0) {
    return false;
  }
  m_encoding = detectEncoding(data, size);
  size_t skipped = 0;
  switch (m_encoding) {
  case eNoMark: break;
  case eUTF8: skipped = 3; break;
  default: reportError(m_currentSourcePath, 0, "Unsupported buffer encoding"); return false;
  }
  StyleGrammar grammar(*this, sourceName);
  return grammar.parse(data + skipped, data + size);
}

void StyleParser2::reportError(const std::string& sourcePath, int line, const std::string& message)
{
  m_errors[sourcePath].emplace(line, message);
  notifyStyleErrorListeners(fmt::format("Stylesheet error: {0}:{1} - {2}", sourcePath, line, message));
}

void StyleParser2::addStyle(tParsedStyle style)
{
  m_styles.push_back(std::move(style));
}

bool StyleParser2::defineConstant(tConstant constant)
{
  // emplace keeps the first definition; false lets the grammar report the duplicate.
  return m_constants.emplace(constant.name, constant).second;
}

const tConstant* StyleParser2::findConstant(const std::string& name) const
{
  auto found = m_constants.find(name);
  return found == m_constants.end() ? nullptr : &found->second;
}

bool StyleParser2::importFromResources(const std::string& name)
{
  std::shared_ptr<Orbis::Stream> stream = m_resources->getResourceStream(name, IResourceManager::eStyleSheet, true);
  // A missing resource has been reported by the resource manager; here it is a failed import.
  return stream && parseStream(*stream, name);
}

void StyleParser2::importStyleSheet(const std::string& name, int line)
{
  std::string normalized = name;
  // Backslashes become slashes, so sub\a.css is looked up as sub/a.css.
  std::replace(normalized.begin(), normalized.end(), '\\', '/');
  const std::string importerPath = m_currentSourcePath;
  auto reportImportError = [&](const std::string& message) {
    reportError(importerPath, line, fmt::format("PARSER ERROR at line {}: ", line) + message);
  };

  // A name already imported by this parser, from any file, is refused as recursive, as is any
  // import at kMaximumImportDepth.
  if (m_importedNames.count(normalized) != 0 || m_importDepth >= kMaximumImportDepth) {
    reportImportError("recursive import of stylesheet " + normalized);
    return;
  }
  if (!isSafeImportName(normalized)) {
    reportImportError("Failed to import stylesheet " + normalized);
    return;
  }
  // Recorded before parsing, so a sheet that imports itself is refused.
  m_importedNames.insert(normalized);

  const eEncoding importerEncoding = m_encoding;
  m_currentSourcePath = normalized;
  ++m_importDepth;
  bool imported = false;
  std::error_code error;
  // Lookup order: the name as a path from the working directory, then the resource manager when
  // there is one, otherwise a file beside the importer.
  if (std::filesystem::is_regular_file(normalized, error)) {
    imported = parseFile(normalized);
  } else if (m_resources) {
    imported = importFromResources(normalized);
  } else {
    std::filesystem::path besideImporter = std::filesystem::path(importerPath).parent_path() / normalized;
    m_currentSourcePath = besideImporter.string();
    imported = parseFile(besideImporter);
  }
  --m_importDepth;
  if (!imported) {
    // The error names the last path tried.
    reportImportError("Failed to import stylesheet " + m_currentSourcePath);
  }
  // The importer's path and encoding are restored, so its own later errors and imports refer to it
  // again.
  m_currentSourcePath = importerPath;
  m_encoding = importerEncoding;
}

} // namespace Kelo::Trellis
