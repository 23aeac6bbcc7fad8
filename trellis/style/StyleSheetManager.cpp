/*
 * Builds the global sheet from the default text and reloads it by name on request.
 */
#include "trellis/style/StyleSheetManager.h"

#include "trellis/style/DefaultStyleSheet.h"

namespace Kelo::Trellis {

StyleSheetManager::StyleSheetManager(IStyleResources* resources)
{
  auto sheet = std::make_unique<StyleSheet>(resources);
  sheet->loadString(kDefaultStyleSheetText);
  m_entries.emplace_back(std::string(), std::move(sheet));
}

bool StyleSheetManager::setStyleSheet(const std::string& name)
{
  if (name == m_entries.front().first)
    return false;
  // The name is stored before loading, so after a failed load the same name is refused until
  // another is set.
  m_entries.front().first = name;
  return m_entries.front().second->load(name);
}

} // namespace Kelo::Trellis
