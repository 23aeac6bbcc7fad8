#pragma once
// The process-wide list of named sheets. Its first entry is the global sheet, compiled from the
// default sheet text at creation under the empty name; setStyleSheet replaces it by a named
// style sheet resource.

#include "trellis/style/IStyleResources.h"
#include "trellis/style/StyleSheet.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kelo::Trellis {

class StyleSheetManager {
public:
  explicit StyleSheetManager(IStyleResources* resources);
  StyleSheetManager(const StyleSheetManager&) = delete;
  StyleSheetManager& operator=(const StyleSheetManager&) = delete;

  StyleSheet& globalSheet() { return *m_entries.front().second; }
  const std::string& globalSheetName() const { return m_entries.front().first; }

  // Nothing happens when the name is the first entry's. Otherwise the name is stored in the
  // first entry and its sheet loads the resource of that name; a sheet that cannot be found,
  // opened or parsed leaves the previous rules in place. True when the rules were replaced.
  bool setStyleSheet(const std::string& name);

private:
  std::vector<std::pair<std::string, std::unique_ptr<StyleSheet>>> m_entries;
};

} // namespace Kelo::Trellis
