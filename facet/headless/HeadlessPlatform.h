#pragma once
// The platform without a display: everything but the screen is in memory, and tests script
// what a display would report.

#include "facet/Platform.h"

#include <string>

namespace Kelo::Facet::DETAIL {

class HeadlessPlatform : public IPlatform {
public:
  // What every new headless platform reports; tests change it before Init. By default one
  // 1920 x 1080 monitor with a 40-pixel dock at the bottom.
  struct tScript {
    std::vector<tMonitor> monitors;
    tDesktop desktop;
    std::vector<std::string> windowTitles; // top-level windows of other programs
  };
  static tScript& script();
  // The titles activated so far, in order.
  static std::vector<std::string>& activated();

  const char* name() const override { return "headless"; }
  bool open() override { return true; }
  int connectionFd() const override { return -1; }
  void processEvents() override {}
  std::vector<tMonitor> monitors() override { return script().monitors; }
  tDesktop desktop() override { return script().desktop; }
  bool activateWindowWithTitlePrefix(std::string_view prefix) override;
};

} // namespace Kelo::Facet::DETAIL
