// What users see: the wizard painted by a headless window with the updater's skin, compared
// pixel by pixel with tests/data/app/golden. Regenerate on purpose with KELO_UPDATE_GOLDEN=1 and
// look at every picture before committing it.
#include "WizardTestSupport.h"

#include "app/SpinningProgressWheel.h"
#include "driver/VendorIds.h"
#include "trellis/widgets/Button.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Kelo::Test {
namespace {

using Wizard = UpdateWizardMainWidget;

// A golden view is a name together with the steps that bring a fresh wizard, fake logic and window
// to that view.
struct GoldenView {
  const char* name;
  std::function<void(Wizard&, FakeLogic&, WizardWindow&)> reach;
};

// Each entry starts from a newly made wizard; the name picks the golden file and the test name.
const GoldenView kViews[] = {
    {"connect",
     [](Wizard& w, FakeLogic& l, WizardWindow& win) {
       l.attach(w);
       win.settle();
     }},
    {"connectaccessdenied",
     [](Wizard& w, FakeLogic& l, WizardWindow& win) {
       l.accessDenied = true;
       l.attach(w);
       win.settle();
     }},
    {"uptodate",
     [](Wizard& w, FakeLogic& l, WizardWindow& win) {
       // The base product id plus one model step is the id that the model-vtr61 picture uses in
       // ModelPictures.
       l.connect(Driver::kFamilyBaseProductId + Driver::kModelStep, 0x0187);
       l.attach(w);
       win.settle();
     }},
    {"updateavailable", toUpdateAvailable},
    {"updating", toUpdating},
    {"updatemodefailed",
     [](Wizard& w, FakeLogic& l, WizardWindow& win) {
       // The fake refuses the reboot into update mode, so the UPDATE action ends in the failure
       // view.
       l.rebootAnswer = false;
       toUpdateAvailable(w, l, win);
       w.onAction();
       win.settle();
     }},
    {"succeeded", [](Wizard& w, FakeLogic& l, WizardWindow& win) { finishTransfer(w, l, win, 1, 0x0187); }},
    {"failed", [](Wizard& w, FakeLogic& l, WizardWindow& win) { finishTransfer(w, l, win, -2, 0x0180); }},
    {"rebootwait",
     [](Wizard& w, FakeLogic& l, WizardWindow& win) {
       toUpdating(w, l, win);
       // The unit is gone after the worker's success, and one round of looking for it has been
       // reported.
       l.connected = false;
       l.finishWorker(1);
       l.report({.kind = tUpdateSessionEvent::eLooking, .count = 1});
       win.settle();
     }},
    // The transfer a third of the way through, with the time left.
    {"updatingprogress",
     [](Wizard& w, FakeLogic& l, WizardWindow& win) {
       toUpdating(w, l, win);
       // 37 of 100 bytes sent, with 403 seconds as the figure for the time left.
       l.report({.kind = tUpdateSessionEvent::eProgress, .sent = 37, .total = 100, .seconds = 403});
       win.settle();
     }},
};

// Pairs a view with the window's scale so both can be a single test parameter.
struct GoldenCase {
  GoldenView view;
  float scale;
};

// Lets gtest print a case as, for example, "updating at 2".
void PrintTo(const GoldenCase& golden, std::ostream* out)
{
  *out << golden.view.name << " at " << golden.scale;
}

class WizardViewGoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(WizardViewGoldenTest, LooksAsCommitted)
{
  // Each case builds its own wizard, window and fake logic, so no state passes between views.
  const GoldenCase& golden = GetParam();
  auto wizard = makeWizard();
  WizardWindow window(wizard, golden.scale);
  FakeLogic logic;
  golden.view.reach(*wizard, logic, window);
  window.settle();
  // The golden file is named "view-", the view, "@" and the whole scale, such as view-failed@2x.
  EXPECT_TRUE(matchesGolden(window.picture(),
                            std::string("view-") + golden.view.name + "@" + std::to_string(int(golden.scale)) + "x"));
}

// Scale is the outer loop, so the ten views at 1x come first and then the same ten at 2x, twenty
// cases in all.
std::vector<GoldenCase> viewCases()
{
  std::vector<GoldenCase> cases;
  for (float scale : {1.0f, 2.0f})
    for (const GoldenView& view : kViews)
      cases.push_back({view, scale});
  return cases;
}

// Test names such as connect_1x are unique because each view name is used once per scale.
INSTANTIATE_TEST_SUITE_P(Views, WizardViewGoldenTest, ::testing::ValuesIn(viewCases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           return std::string(info.param.view.name) + "_" + std::to_string(int(info.param.scale)) + "x";
                         });

// Fixture for tests that compare only part of the window.
class WizardGoldenTest : public ::testing::Test {
protected:
  // The widget's rectangle in device pixels of the window's canvas.
  std::unique_ptr<Facet::Picture> part(WizardWindow& window, const Trellis::Widget& widget, float scale = 1.0f)
  {
    const Facet::Rect rect = widget.getRect();
    // Logical coordinates are multiplied by the scale and cut to whole pixels: a rect of 10, 20,
    // 110, 60 at 2x becomes 20, 40, 220, 120.
    const Facet::Rect pixels{int32_t(rect.left * scale), int32_t(rect.top * scale), int32_t(rect.right * scale),
                             int32_t(rect.bottom * scale)};
    return crop(window.picture(), pixels);
  }
};

// Opening the About card a second time, after it has been hidden, is compared with its own golden,
// separate from the first opening.
TEST_F(WizardGoldenTest, AboutOverlayOnItsFirstAndSecondOpening)
{
  for (float scale : {1.0f, 2.0f}) {
    auto wizard = makeWizard();
    WizardWindow window(wizard, scale);
    FakeLogic logic;
    logic.connect(Driver::kFamilyBaseProductId + Driver::kModelStep, 0x0187);
    logic.attach(*wizard);
    window.settle();
    const std::string suffix = "@" + std::to_string(int(scale)) + "x";
    wizard->showAbout();
    window.settle();
    EXPECT_TRUE(matchesGolden(window.picture(), "about-first" + suffix));
    wizard->hideAbout();
    window.settle();
    wizard->showAbout();
    window.settle();
    EXPECT_TRUE(matchesGolden(window.picture(), "about-second" + suffix));
  }
}

TEST_F(WizardGoldenTest, AboutTitleOfA37ByteHeadline)
{
  // Thirty-six bytes, and the added "!" makes thirty-seven.
  const std::string headline = "VANTOR UPDATER FOR EVERY MODEL 49-88";
  ASSERT_EQ(headline.size(), 36u);
  auto wizard = makeWizard(headline + "!");
  WizardWindow window(wizard);
  FakeLogic logic;
  logic.attach(*wizard);
  wizard->showAbout();
  window.settle();
  EXPECT_TRUE(matchesGolden(window.picture(), "about-long-headline@1x"));
}

TEST_F(WizardGoldenTest, ModelPictures)
{
  const std::pair<uint16_t, const char*> models[] = {
      {Driver::kFamilyBaseProductId, "model-vtr49"},
      {Driver::kFamilyBaseProductId + Driver::kModelStep, "model-vtr61"},
      {Driver::kFamilyBaseProductId + 2 * Driver::kModelStep, "model-vtr88"},
  };
  // Only the firmware panel is compared, once for each of the three models at each scale.
  for (const auto& [productId, name] : models) {
    SCOPED_TRACE(name);
    for (float scale : {1.0f, 2.0f}) {
      auto wizard = makeWizard();
      WizardWindow window(wizard, scale);
      FakeLogic logic;
      logic.connect(productId, 0x0180);
      logic.attach(*wizard);
      window.settle();
      EXPECT_TRUE(matchesGolden(*part(window, *wizard->firmwarePanel(), scale),
                                std::string(name) + "@" + std::to_string(int(scale)) + "x"));
    }
  }
}

TEST_F(WizardGoldenTest, WheelAtTwoFrames)
{
  auto wizard = makeWizard();
  WizardWindow window(wizard);
  FakeLogic logic;
  toUpdating(*wizard, logic, window);
  // Ten ticks must move the wheel to another frame; each golden is named after the frame it shows.
  const uint32_t first = wizard->wheel()->getFrame();
  EXPECT_TRUE(matchesGolden(*part(window, *wizard->wheel()), "wheel-frame" + std::to_string(first)));
  for (int tick = 0; tick < 10; ++tick)
    window.tick();
  const uint32_t second = wizard->wheel()->getFrame();
  ASSERT_NE(first, second);
  EXPECT_TRUE(matchesGolden(*part(window, *wizard->wheel()), "wheel-frame" + std::to_string(second)));
}

TEST_F(WizardGoldenTest, ButtonOverAndDown)
{
  auto wizard = makeWizard();
  WizardWindow window(wizard);
  FakeLogic logic;
  logic.rebootAnswer = false;
  toUpdateAvailable(*wizard, logic, window);
  // The pointer goes to the button's centre, found by integer halving: left 100 and right 201 give
  // 150.
  const Facet::Rect button = wizard->actionButton()->getRect();
  const int32_t x = (button.left + button.right) / 2;
  const int32_t y = (button.top + button.bottom) / 2;
  // The hover and the press are each settled before the button alone is compared.
  window.hover(x, y);
  window.settle();
  EXPECT_TRUE(matchesGolden(*part(window, *wizard->actionButton()), "button-over"));
  window.press(x, y);
  window.settle();
  EXPECT_TRUE(matchesGolden(*part(window, *wizard->actionButton()), "button-down"));
}

} // namespace
} // namespace Kelo::Test
