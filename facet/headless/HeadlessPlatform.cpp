#include "facet/headless/HeadlessPlatform.h"

namespace Kelo::Facet::DETAIL {

HeadlessPlatform::tScript& HeadlessPlatform::script()
{
  static tScript standard{{{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}}},
                          {Rect{0, 0, 1920, 1080}, Rect{0, 1040, 1920, 1080}, std::nullopt},
                          {}};
  return standard;
}

std::vector<std::string>& HeadlessPlatform::activated()
{
  static std::vector<std::string> titles;
  return titles;
}

bool HeadlessPlatform::activateWindowWithTitlePrefix(std::string_view prefix)
{
  for (const auto& title : script().windowTitles) {
    if (std::string_view(title).substr(0, prefix.size()) == prefix) {
      activated().push_back(title);
      return true;
    }
  }
  return false;
}

std::unique_ptr<IPlatform> createHeadlessPlatform()
{
  return std::make_unique<HeadlessPlatform>();
}

} // namespace Kelo::Facet::DETAIL
