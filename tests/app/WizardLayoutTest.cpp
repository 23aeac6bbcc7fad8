// The wizard laid out by the skin's sheet, as a text dump of every widget's rectangle in window
// coordinates, compared with tests/data/app/wizard-layout.txt (KELO_UPDATE_GOLDEN=1 rewrites it).
// The dump shows at a glance that the header and the body add up to the window and where each
// panel sits; the golden pictures show the same in pixels.
#include "WizardTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace Kelo::Test {
namespace {

std::string dump(const Trellis::Widget& root)
{
  std::ostringstream text;
  const std::function<void(const Trellis::Widget&, int)> visit = [&](const Trellis::Widget& widget, int depth) {
    text << std::string(size_t(depth) * 2, ' ') << (widget.getId().empty() ? "-" : widget.getId().text());
    if (!widget.isVisible()) {
      text << " hidden\n";
      return;
    }
    const Facet::Rect rect = widget.getRect();
    text << " " << rect.left << "," << rect.top << " " << rect.width() << "x" << rect.height() << "\n";
    for (const auto& child : widget.getChildren())
      visit(*child, depth + 1);
  };
  visit(root, 0);
  return text.str();
}

TEST(WizardLayoutTest, UpdatingViewAsCommitted)
{
  auto wizard = makeWizard();
  WizardWindow window(wizard);
  FakeLogic logic;
  toUpdating(*wizard, logic, window);
  const std::string actual = dump(*wizard);
  const std::string path = KELO_APP_LAYOUT_FILE;
  const char* update = std::getenv("KELO_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path) << actual;
    return;
  }
  std::ifstream file(path);
  ASSERT_TRUE(file) << "no " << path << " (run with KELO_UPDATE_GOLDEN=1)";
  std::stringstream expected;
  expected << file.rdbuf();
  EXPECT_EQ(actual, expected.str());
  EXPECT_EQ(wizard->getWidth(), 628);
  EXPECT_EQ(wizard->getHeight(), 336);
}

} // namespace
} // namespace Kelo::Test
