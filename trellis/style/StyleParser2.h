#pragma once
// Reads style sheet texts into styles, constants and an error table for the style compiler.
// One parser serves one load: one parse operation (which may recurse into imported sheets),
// after which the compiler reads the results. A syntax error never aborts the parse: it is
// reported and the grammar resumes at the next resynchronisation point.

#include "trellis/IResourceManager.h"
#include "trellis/style/ParsedStyle.h"
#include "trellis/style/PropertyValue.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kelo::Orbis {
class Stream;
}

namespace Kelo::Trellis {

class StyleSheet;

class StyleParser2 {
public:
  enum eEncoding : int {
    eNoMark = 0,
    eUTF8 = 1,
    eUTF16BigEndian = 2,
    eUTF16LittleEndian = 3,
    eUTF32BigEndian = 4,
    eUTF32LittleEndian = 5,
  };

  // Per source path, the reported messages ordered by line.
  using tErrorTable = std::map<std::string, std::multimap<int, std::string>>;

  static constexpr const char* kStringSourceName = "(StyleParser2::processString)";
  // Imports nested deeper than this are refused: distinct names for one file (".//a", "./a")
  // would otherwise recurse until the stack runs out.
  static constexpr int kMaximumImportDepth = 16;

  explicit StyleParser2(StyleSheet* target, IResourceManager* resources = nullptr);
  ~StyleParser2();
  StyleParser2(const StyleParser2&) = delete;
  StyleParser2& operator=(const StyleParser2&) = delete;

  // False, with nothing reported, when the file cannot be opened or sized.
  bool parseFile(const std::filesystem::path& path);
  bool parseStream(Orbis::Stream& stream, const std::string& sourceName);
  // A zero-terminated text, without byte-order-mark detection.
  bool processString(const char* text);
  // True when the grammar consumed the whole buffer; recovered syntax errors do not make it false.
  bool parseBuffer(const char* data, size_t size, const std::string& sourceName);

  // The encoding id of a buffer, from its byte-order mark (only buffers longer than 3 bytes).
  static eEncoding detectEncoding(const char* data, size_t size);

  // Files the message and passes "Stylesheet error: path:line - message" to the listeners.
  void reportError(const std::string& sourcePath, int line, const std::string& message);

  StyleSheet* target() const { return m_target; }
  const std::vector<tParsedStyle>& styles() const { return m_styles; }
  const std::map<std::string, tConstant>& constants() const { return m_constants; }
  const tErrorTable& errors() const { return m_errors; }
  const std::string& currentSourcePath() const { return m_currentSourcePath; }

  // Used by the grammar while it reads a text.
  void addStyle(tParsedStyle style);
  // False when the name is already defined; the first definition stays.
  bool defineConstant(tConstant constant);
  const tConstant* findConstant(const std::string& name) const;
  // Reads the named sheet into this parser at the current place; `line` is that of the @import.
  void importStyleSheet(const std::string& name, int line);

private:
  bool readStream(Orbis::Stream& stream, std::vector<char>& buffer) const;
  bool importFromResources(const std::string& name);

  StyleSheet* m_target;
  IResourceManager* m_resources;
  std::vector<tParsedStyle> m_styles;
  std::map<std::string, tConstant> m_constants;
  tErrorTable m_errors;
  eEncoding m_encoding = eNoMark;
  std::string m_currentSourcePath;
  std::set<std::string> m_importedNames;
  int m_importDepth = 0;
};

} // namespace Kelo::Trellis
