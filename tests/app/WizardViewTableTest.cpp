// The wizard's views against its view table, each reached through the state machine with fake
// operations: message, look, buttons, the installed revision's state, veil, icon, wheel and
// focus. Then the behaviours around them: the inert QUIT while updating, FINISH, the About
// overlay, the reboot wait and its question, and texts that are not set again.
#include "WizardTestSupport.h"

#include "app/SpinningProgressWheel.h"
#include "driver/VendorIds.h"
#include "orbis/MessageBox.h"
#include "orbis/VirtualClock.h"
#include "trellis/widgets/Button.h"
#include "trellis/widgets/Label.h"
#include "trellis/widgets/MultilineLabel.h"

#include <gtest/gtest.h>

#include <functional>

namespace Kelo::Test {
namespace {

using Wizard = UpdateWizardMainWidget;
// The same product id the support helpers connect with; its device image reads "VTR61".
constexpr uint16_t kVantor61 = Driver::kFamilyBaseProductId + Driver::kModelStep;

std::string attribute(const Trellis::Widget& widget, const char* name)
{
  const std::string* value = widget.getAttribute(Trellis::InternedName(name));
  return value ? *value : "<none>";
}

// One row of the view table: how to reach the view, then what each widget must show. A null
// message means the failed message filled with the wizard's own update result.
struct ViewCase {
  const char* name;
  // Brings a wizard with a fresh fake to the view.
  std::function<void(Wizard&, FakeLogic&, WizardWindow&)> reach;
  int32_t state;
  const char* message;
  const char* background;
  const char* icon;
  const char* actionText;
  bool actionShown;
  const char* quitText;
  bool quitShown;
  const char* revisionState;
  bool veilShown;
  bool iconShown;
  bool wheelShown;
  // The focus fields hold the text of the "hasFocus" attribute, "true" or "false".
  const char* actionFocus;
  const char* quitFocus;
  // "-" is the text of a revision box that holds no value.
  const char* installedText;
};

const char* const kFailedMessage =
    "An error occurred while updating your VANTOR (error %s). Please disconnect the VANTOR, unpower it and quit the "
    "VTR Updater. Then reconnect the VANTOR, restart VTR Updater and try performing the update again. Alternatively "
    "contact the Kelo Technical Support.";

const char* const kAccessDeniedMessage =
    "Your VANTOR is connected, but this user may not open it.\nInstall the udev rule\n"
    "/usr/lib/udev/rules.d/70-kelo-vantor.rules (the package does),\nthen reconnect the VANTOR and click RESCAN.";
// With the rule installed, what is left: a reconnect, in the session at the seat.
const char* const kAccessDeniedRuleInstalledMessage =
    "Your VANTOR is connected, but this user may not open it yet.\nThe udev rule is installed: reconnect the "
    "VANTOR,\nlog in at this computer's own screen, and click RESCAN.";

// Replaces the single "%s" with the code; for example, "1" gives "... (error 1). ...".
std::string failedMessage(const char* code)
{
  std::string text = kFailedMessage;
  text.replace(text.find("%s"), 2, code);
  return text;
}

// Rows run through the state numbers 0 to 6, and the three failed rows share state 6.
const ViewCase kViews[] = {
    {"ConnectWithoutUnit", [](Wizard& w, FakeLogic& l, WizardWindow& win) { l.attach(w), win.settle(); }, 0,
     "Please connect your VANTOR and click RESCAN.", "info", "error", "RESCAN", true, "QUIT", true, "<none>", true,
     true, false, "true", "false", "-"},
    {"ConnectAccessDenied",
     [](Wizard& w, FakeLogic& l, WizardWindow& win) {
       // With access denied and no rule, the Connect view shows the error message and background
       // instead of the plain prompt.
       l.accessDenied = true;
       l.attach(w);
       win.settle();
     },
     0, kAccessDeniedMessage, "error", "error", "RESCAN", true, "QUIT", true, "<none>", true, true, false, "true",
     "false", "-"},
    {"ConnectAccessDeniedRuleInstalled",
     [](Wizard& w, FakeLogic& l, WizardWindow& win) {
       l.accessDenied = true;
       l.udevRuleInstalled = true;
       l.attach(w);
       win.settle();
     },
     0, kAccessDeniedRuleInstalledMessage, "error", "error", "RESCAN", true, "QUIT", true, "<none>", true, true, false,
     "true", "false", "-"},
    {"UpToDate",
     [](Wizard& w, FakeLogic& l, WizardWindow& win) {
       l.connect(kVantor61, 0x0187);
       l.attach(w);
       win.settle();
     },
     1, "Currently there is no newer firmware for your VANTOR.", "ok", "ok", "<disabled>", false, "QUIT", true,
     "success", false, true, false, "false", "true", "1.8.7"},
    {"UpdateAvailable", toUpdateAvailable, 2,
     "A firmware update is available for your VANTOR. To update the firmware now, click UPDATE. To update the "
     "firmware later, click QUIT.",
     "info", "error", "UPDATE", true, "QUIT", true, "fail", false, true, false, "true", "false", "1.8.0"},
    {"Updating", toUpdating, 3, "Please stand by while your VANTOR is being updated and do not disconnect it from USB.",
     "info", "error", "<disabled>", false, "QUIT", false, "neutral", false, false, true, "true", "false", "1.8.0"},
    {"UpdateModeFailed",
     [](Wizard& w, FakeLogic& l, WizardWindow& win) {
       // With rebootAnswer false, start ends with eNoUpdateMode, which gives state 4,
       // UpdateModeFailed, with RETRY.
       l.rebootAnswer = false;
       toUpdateAvailable(w, l, win);
       w.onAction();
       win.settle();
     },
     4,
     "Your VANTOR failed to boot into firmware update mode and could not be properly updated. To boot your VANTOR "
     "into firmware update mode, please power-cycle it and click RETRY.",
     "error", "error", "RETRY", true, "QUIT", true, "neutral", false, true, false, "true", "false", "1.8.0"},
    {"Succeeded", [](Wizard& w, FakeLogic& l, WizardWindow& win) { finishTransfer(w, l, win, 1, 0x0187); }, 5,
     "The firmware of your VANTOR was successfully updated.", "ok", "ok", "<disabled>", false, "FINISH", true,
     "success", false, true, false, "false", "true", "1.8.7"},
    // The unit is still attached: RETRY runs the update again.
    {"FailedDownload", [](Wizard& w, FakeLogic& l, WizardWindow& win) { finishTransfer(w, l, win, -2, 0x0180); }, 6,
     nullptr, "error", "error", "RETRY", true, "QUIT", true, "neutral", false, true, false, "false", "true", "1.8.0"},
    {"FailedOtherRelease", [](Wizard& w, FakeLogic& l, WizardWindow& win) { finishTransfer(w, l, win, 1, 0x0186); }, 6,
     nullptr, "error", "error", "RETRY", true, "QUIT", true, "neutral", false, true, false, "false", "true", "1.8.6"},
    {"FailedToStart",
     [](Wizard& w, FakeLogic& l, WizardWindow& win) {
       // With startAnswer false, the session ends at once as a failed transfer with code -1, which
       // leaves the failed view without RETRY.
       l.startAnswer = false;
       toUpdating(w, l, win);
     },
     6, nullptr, "error", "error", "<disabled>", false, "QUIT", true, "neutral", false, true, false, "false", "true",
     "1.8.0"},
};

// gtest prints a case by its name instead of its bytes.
void PrintTo(const ViewCase& view, std::ostream* out)
{
  *out << view.name;
}

class WizardViewTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(WizardViewTest, ShowsTheRowOfTheViewTable)
{
  // Every case gets its own wizard, window and fake, so counters and state never carry over.
  const ViewCase& view = GetParam();
  auto wizard = makeWizard();
  WizardWindow window(wizard);
  FakeLogic logic;
  view.reach(*wizard, logic, window);

  EXPECT_EQ(wizard->getState(), view.state);
  // Failed rows build the expected message from the wizard's update result, so the code shown must
  // match the one it stores.
  if (view.message != nullptr) {
    EXPECT_EQ(wizard->infoLabel()->getText(), view.message);
  } else {
    const std::string code = std::to_string(wizard->getUpdateResult());
    EXPECT_EQ(wizard->infoLabel()->getText(), failedMessage(code.c_str()));
  }
  EXPECT_EQ(attribute(*wizard->infoPanel(), "background"), view.background);
  EXPECT_EQ(attribute(*wizard->infoIcon(), "icon"), view.icon);
  EXPECT_EQ(wizard->actionButton()->getText(), view.actionText);
  EXPECT_EQ(wizard->actionButton()->isVisible(), view.actionShown);
  EXPECT_EQ(wizard->quitButton()->getText(), view.quitText);
  EXPECT_EQ(wizard->quitButton()->isVisible(), view.quitShown);
  EXPECT_EQ(attribute(*wizard->installedRevisionValue(), "state"), view.revisionState);
  EXPECT_EQ(wizard->deviceImageOverlay()->isVisible(), view.veilShown);
  EXPECT_EQ(wizard->infoIcon()->isVisible(), view.iconShown);
  EXPECT_EQ(wizard->wheel()->isVisible(), view.wheelShown);
  // The wheel runs exactly when it is shown.
  EXPECT_EQ(wizard->wheel()->isRunning(), view.wheelShown);
  EXPECT_EQ(attribute(*wizard->actionButton(), "hasFocus"), view.actionFocus);
  EXPECT_EQ(attribute(*wizard->quitButton(), "hasFocus"), view.quitFocus);
  // The keyboard acts where the ring is.
  const Trellis::Widget* focus = window.pane().getFocus();
  // A ring on a hidden button does not require the focus: the Updating row rings the action button
  // but hides it, so no focus is checked there.
  if (std::string(view.actionFocus) == "true" && view.actionShown) {
    EXPECT_EQ(focus, wizard->actionButton().get());
  } else if (std::string(view.quitFocus) == "true" && view.quitShown) {
    EXPECT_EQ(focus, wizard->quitButton().get());
  }
  EXPECT_EQ(wizard->installedRevisionValue()->getText(), view.installedText);
  // The updater revision is the same in every view, because the device-info callback always sets
  // it.
  EXPECT_EQ(wizard->updaterRevisionValue()->getText(), "1.8.7");
  EXPECT_FALSE(wizard->overlay()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Views, WizardViewTest, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return info.param.name; });

class WizardBehaviourTest : public ::testing::Test {
protected:
  std::shared_ptr<Wizard> wizard = makeWizard();
  WizardWindow window{wizard};
  FakeLogic logic;

  Facet::Rect rectOf(const Trellis::Widget& widget) const { return widget.getRect(); }
  // Clicks the centre of the widget's rectangle in window coordinates, then settles.
  void clickOn(const Trellis::Widget& widget)
  {
    const Facet::Rect rect = widget.getRect();
    window.click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    window.settle();
  }
};

TEST_F(WizardBehaviourTest, RescanRepeatsTheScanAndChangesNothingUntilAUnitIsFound)
{
  logic.attach(*wizard);
  window.settle();
  // attach runs the first scan, so the count is 1 before any click.
  EXPECT_EQ(logic.scans, 1);
  clickOn(*wizard->actionButton());
  EXPECT_EQ(logic.scans, 2);
  EXPECT_EQ(wizard->getState(), Wizard::eConnect);
  EXPECT_EQ(wizard->serialNumberValue()->getText(), "-");

  // With the unit connected, the next RESCAN moves to UpdateAvailable and fills the serial number
  // and the device image.
  logic.connect(kVantor61, 0x0180, "VT61-777");
  clickOn(*wizard->actionButton());
  EXPECT_EQ(wizard->getState(), Wizard::eUpdateAvailable);
  EXPECT_EQ(wizard->serialNumberValue()->getText(), "VT61-777");
  EXPECT_EQ(attribute(*wizard->deviceImage(), "product"), "VTR61");
}

TEST_F(WizardBehaviourTest, AccessDeniedLastsOnlyAsLongAsTheScansMeetSuchAUnit)
{
  // The denied message stays while every scan meets such a unit; once the flag clears, the next
  // RESCAN gives the plain Connect message and background.
  logic.accessDenied = true;
  logic.attach(*wizard);
  window.settle();
  EXPECT_EQ(wizard->infoLabel()->getText(), kAccessDeniedMessage);
  clickOn(*wizard->actionButton());
  EXPECT_EQ(wizard->infoLabel()->getText(), kAccessDeniedMessage);
  logic.accessDenied = false;
  clickOn(*wizard->actionButton());
  EXPECT_EQ(wizard->getState(), Wizard::eConnect);
  EXPECT_EQ(wizard->infoLabel()->getText(), "Please connect your VANTOR and click RESCAN.");
  EXPECT_EQ(attribute(*wizard->infoPanel(), "background"), "info");
}

TEST_F(WizardBehaviourTest, ShowConnectPutsTheRevisionBoxesBackToTheirStart)
{
  logic.connect(kVantor61, 0x0187);
  logic.attach(*wizard);
  window.settle();
  ASSERT_EQ(wizard->serialNumberValue()->getText(), "VT61-000123");
  // showConnect resets the serial and installed boxes but keeps the updater revision.
  wizard->showConnect();
  EXPECT_EQ(wizard->serialNumberValue()->getText(), "-");
  EXPECT_EQ(wizard->installedRevisionValue()->getText(), "-");
  EXPECT_EQ(wizard->updaterRevisionValue()->getText(), "1.8.7");
}

struct ModelCase {
  uint16_t productId;
  const char* product;
};

void PrintTo(const ModelCase& model, std::ostream* out)
{
  *out << std::hex << model.productId;
}

class WizardModelTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(WizardModelTest, ThePictureFollowsTheFamilyMember)
{
  auto wizard = makeWizard();
  WizardWindow window(wizard);
  FakeLogic logic;
  // There is no settle before the check: attach's first scan sets the attribute already.
  logic.connect(GetParam().productId, 0x0180);
  logic.attach(*wizard);
  EXPECT_EQ(attribute(*wizard->deviceImage(), "product"), GetParam().product);
}

// 0x02 stays with the base's picture, while 0x12 and 0x20 give the other two sizes.
INSTANTIATE_TEST_SUITE_P(Models, WizardModelTest,
                         ::testing::Values(ModelCase{Driver::kFamilyBaseProductId, "VTR49"},
                                           ModelCase{Driver::kFamilyBaseProductId + 0x02, "VTR49"},
                                           ModelCase{Driver::kFamilyBaseProductId + 0x12, "VTR61"},
                                           ModelCase{Driver::kFamilyBaseProductId + 0x20, "VTR88"},
                                           // Outside the family: the attribute keeps the product code.
                                           ModelCase{Driver::kFamilyBaseProductId + 0x30, "VTR"}));

TEST_F(WizardBehaviourTest, QuitIsInertWhileUpdatingAndQuitsOtherwise)
{
  logic.connect(kVantor61, 0x0180);
  logic.attach(*wizard);
  window.settle();
  clickOn(*wizard->quitButton());
  EXPECT_EQ(logic.quits, 1);

  wizard->onAction();
  window.settle();
  ASSERT_EQ(wizard->getState(), Wizard::eUpdating);
  // Called directly, because the hidden button cannot be clicked.
  wizard->onQuit();
  EXPECT_EQ(logic.quits, 1);
  EXPECT_FALSE(wizard->quitButton()->isVisible());
  // The action does nothing either while the worker runs.
  wizard->onAction();
  // Still one detach and one start: the second onAction started nothing.
  EXPECT_EQ(logic.reboots, 1);
  EXPECT_EQ(logic.starts, 1);
}

TEST_F(WizardBehaviourTest, WhileTheSwitchRunsTheWindowLooksBusyAndNothingAnswers)
{
  logic.connect(kVantor61, 0x0180);
  logic.attach(*wizard);
  window.settle();
  // The session has not reported its switch yet.
  wizard->onAction();
  ASSERT_TRUE(wizard->sessionActive());
  EXPECT_EQ(wizard->getState(), Wizard::eUpdateAvailable) << "the state waits for the session";
  EXPECT_FALSE(wizard->actionButton()->isVisible());
  EXPECT_FALSE(wizard->quitButton()->isVisible());
  EXPECT_TRUE(wizard->wheel()->isRunning());
  wizard->onQuit();
  wizard->onAction();
  EXPECT_EQ(logic.quits, 0);
  EXPECT_EQ(logic.reboots, 1);
  // A single tick delivers the queued switch events.
  window.tick();
  EXPECT_EQ(wizard->getState(), Wizard::eUpdating);
}

TEST_F(WizardBehaviourTest, FinishStaysAfterSucceededAndQuits)
{
  finishTransfer(*wizard, logic, window, 1, 0x0187);
  ASSERT_EQ(wizard->getState(), Wizard::eSucceeded);
  EXPECT_EQ(wizard->quitButton()->getText(), "FINISH");
  // FINISH stays once it has been reached, whatever view follows.
  wizard->showFailed();
  wizard->showConnect();
  EXPECT_EQ(wizard->quitButton()->getText(), "FINISH");
  clickOn(*wizard->quitButton());
  EXPECT_EQ(logic.quits, 1);
}

TEST_F(WizardBehaviourTest, UpdateModeFailedRetriesByReopeningThenByDetachingAgain)
{
  logic.rebootAnswer = false;
  toUpdateAvailable(*wizard, logic, window);
  wizard->onAction();
  window.tick();
  ASSERT_EQ(wizard->getState(), Wizard::eUpdateModeFailed);

  // Neither path works: nothing changes.
  wizard->onAction();
  window.tick();
  EXPECT_EQ(logic.reopens, 1);
  EXPECT_EQ(logic.reboots, 2);
  EXPECT_EQ(wizard->getState(), Wizard::eUpdateModeFailed);

  // The unit was power-cycled into update mode by hand: no detach.
  logic.reopenAnswer = true;
  // The reopen now succeeds, so no detach is counted, and the session reaches update mode for its
  // first start.
  wizard->onAction();
  window.tick();
  EXPECT_EQ(logic.reopens, 2);
  EXPECT_EQ(logic.reboots, 2);
  EXPECT_EQ(wizard->getState(), Wizard::eUpdating);
  EXPECT_EQ(logic.starts, 1);
}

TEST_F(WizardBehaviourTest, TheWorkersPollTurnsTheWheelEverySecondTick)
{
  toUpdating(*wizard, logic, window);
  const std::string before = attribute(*wizard->wheel(), "step");
  const int32_t calls = wizard->wheel()->getCalls();
  window.tick();
  window.tick();
  // Two ticks give two wheel calls, the worker keeps result 0, and the step attribute has moved
  // on.
  EXPECT_EQ(wizard->wheel()->getCalls(), calls + 2);
  EXPECT_EQ(wizard->getUpdateResult(), 0);
  EXPECT_EQ(wizard->getState(), Wizard::eUpdating);
  EXPECT_NE(attribute(*wizard->wheel(), "step"), before);
}

TEST_F(WizardBehaviourTest, RebootWaitShowsItsMessageOnceAndPassesTheQuestionOn)
{
  using Event = tUpdateSessionEvent;
  Orbis::ScriptedMessageBoxPresenter presenter;
  toUpdating(*wizard, logic, window);
  // With the unit away, finishWorker reports only the transfer's end and the session stays open;
  // the first eLooking brings up the reboot-wait text.
  logic.connected = false;
  logic.finishWorker(1);
  logic.report({.kind = Event::eLooking, .count = 1});
  window.tick();
  EXPECT_EQ(wizard->infoLabel()->getText(), "Update successful, waiting for reboot...");
  EXPECT_EQ(attribute(*wizard->infoPanel(), "background"), "info");
  EXPECT_EQ(wizard->progressLabel()->getText(), "finishing\xE2\x80\xA6");
  EXPECT_EQ(wizard->getRebootWaitCount(), 1);

  // A different message meanwhile stays: the reboot text is set only on the first look.
  wizard->infoLabel()->setText("probe");
  logic.report({.kind = Event::eLooking, .count = 300});
  window.tick();
  EXPECT_EQ(wizard->getRebootWaitCount(), 300);
  EXPECT_EQ(wizard->infoLabel()->getText(), "probe");
  EXPECT_TRUE(presenter.requests().empty());

  // The scripted presenter answers with the queued button: eYes reaches the session as
  // answer(true), and the state stays Updating.
  presenter.queueAnswer(Orbis::eYes);
  logic.report({.kind = Event::eQuestion, .count = 300});
  window.tick();
  const std::vector<Orbis::tMessageBoxRequest> requests = presenter.requests();
  ASSERT_EQ(requests.size(), 1u);
  const Orbis::tMessageBoxRequest& question = requests[0];
  EXPECT_EQ(question.text.size(), 91u);
  EXPECT_EQ(question.text,
            "Your device is taking a long time to reconnect, would you like to try for another 5 min?\xE2\x80\x9C");
  EXPECT_EQ(question.buttons, (std::vector<int>{Orbis::eYes, Orbis::eNo}));
  EXPECT_EQ(question.defaultButton, 0);
  EXPECT_EQ(question.icon, Orbis::eIconNone);
  EXPECT_EQ(logic.answers, std::vector<bool>{true});
  EXPECT_EQ(wizard->getState(), Wizard::eUpdating);

  presenter.queueAnswer(Orbis::eNo);
  logic.report({.kind = Event::eQuestion, .count = 300});
  // With eNo, then eEnded with eNotBack, the view becomes Failed with code 1 and no RETRY, since
  // no unit is there.
  logic.report({.kind = Event::eEnded, .code = 1, .outcome = Event::eNotBack});
  window.tick();
  EXPECT_EQ(logic.answers, (std::vector<bool>{true, false}));
  EXPECT_EQ(wizard->getState(), Wizard::eFailed);
  EXPECT_EQ(wizard->infoLabel()->getText(), failedMessage("1"));
  EXPECT_FALSE(wizard->actionButton()->isVisible()) << "no unit to try again with";
  EXPECT_FALSE(wizard->progressLabel()->isVisible());
}

// The line under the message while the image travels: at most twice a second, a percentage, and
// the time left once two seconds of transfer give a rate to go by.
TEST_F(WizardBehaviourTest, TheProgressLineSaysHowFarAndHowLong)
{
  using Event = tUpdateSessionEvent;
  // A virtual clock, so the half-second limit depends only on advance and not on real time.
  Orbis::VirtualClock clock;
  Orbis::ScopedClock scoped(clock);
  toUpdating(*wizard, logic, window);
  EXPECT_FALSE(wizard->progressLabel()->isVisible());
  // With a total of 100,000,000: 400,000 is 0.4 %, shown as "0 %"; at 1.9 s no time is given yet.
  // At 37,000,000 after 403 s the rate is about 91,800 per second, so 63,000,000 left takes about
  // 686 s, or 11 min. At 99,000,000 after 200 s, the last 1,000,000 takes about 2 s.
  struct {
    uint64_t sent;
    double seconds;
    const char* shown;
  } const rows[] = {
      {400'000, 0.5, "0 %"},
      {10'000'000, 1.9, "10 %"},
      {37'000'000, 403.0, "37 % \xC2\xB7 about 11 min left"},
      {99'000'000, 200.0, "99 % \xC2\xB7 less than a minute left"},
  };
  for (const auto& row : rows) {
    // One second between rows keeps each change outside the half-second limit.
    clock.advance(std::chrono::seconds(1));
    logic.report({.kind = Event::eProgress, .sent = row.sent, .total = 100'000'000, .seconds = row.seconds});
    window.tick();
    EXPECT_TRUE(wizard->progressLabel()->isVisible());
    EXPECT_EQ(wizard->progressLabel()->getText(), row.shown);
  }
  // Within half a second of the last change, the line stays.
  logic.report({.kind = Event::eProgress, .sent = 100'000'000 - 1, .total = 100'000'000, .seconds = 201});
  window.tick();
  EXPECT_EQ(wizard->progressLabel()->getText(), rows[3].shown);
  // eFinishing changes the line without any clock advance, so the limit does not hold it back.
  logic.report({.kind = Event::eFinishing, .bound = std::chrono::seconds(30)});
  window.tick();
  EXPECT_EQ(wizard->progressLabel()->getText(), "finishing\xE2\x80\xA6");
  // The message and the line stay inside the information panel.
  const Facet::Rect panel = rectOf(*wizard->infoPanel());
  const Facet::Rect line = rectOf(*wizard->progressLabel());
  EXPECT_GE(rectOf(*wizard->infoLabel()).top, panel.top);
  // The line may begin one pixel above the label's bottom.
  EXPECT_GE(line.top, rectOf(*wizard->infoLabel()).bottom - 1);
  EXPECT_LE(line.bottom, panel.bottom);
}

TEST_F(WizardBehaviourTest, RetryFromFailedRunsTheUpdateAgain)
{
  // An error code with the unit back at its old release leaves RETRY shown.
  finishTransfer(*wizard, logic, window, -2, 0x0180);
  ASSERT_EQ(wizard->getState(), Wizard::eFailed);
  ASSERT_TRUE(wizard->actionButton()->isVisible());
  EXPECT_EQ(wizard->actionButton()->getText(), "RETRY");
  clickOn(*wizard->actionButton());
  window.tick();
  // Two detaches: one from the first run and one from the retry.
  EXPECT_EQ(logic.reboots, 2);
  EXPECT_EQ(wizard->getState(), Wizard::eUpdating);
  logic.connect(Driver::kFamilyBaseProductId + Driver::kModelStep, 0x0187);
  logic.finishWorker(1);
  window.tick();
  EXPECT_EQ(wizard->getState(), Wizard::eSucceeded);
}

// Plugging and pulling need no RESCAN, but never change a view while a session runs.
TEST_F(WizardBehaviourTest, ArrivalsAndRemovalsFollowTheUnit)
{
  logic.attach(*wizard);
  window.settle();
  ASSERT_EQ(wizard->getState(), Wizard::eConnect);
  logic.connect(kVantor61, 0x0180);
  wizard->onUnitArrived();
  EXPECT_EQ(wizard->getState(), Wizard::eUpdateAvailable);
  wizard->onUnitArrived();
  // One scan from attach and one from the first arrival.
  EXPECT_EQ(logic.scans, 2) << "a second arrival outside Connect starts no scan";
  logic.connected = false;
  wizard->onUnitRemoved();
  EXPECT_EQ(wizard->getState(), Wizard::eConnect);
  EXPECT_EQ(wizard->installedRevisionValue()->getText(), "-");

  logic.connect(kVantor61, 0x0180);
  wizard->onUnitArrived();
  clickOn(*wizard->actionButton());
  ASSERT_TRUE(wizard->sessionActive());
  // The unit leaves the bus while it switches into update mode.
  wizard->onUnitRemoved();
  window.tick();
  EXPECT_EQ(wizard->getState(), Wizard::eUpdating);
}

TEST_F(WizardBehaviourTest, TheAboutOverlayIsCentredAtEveryOpeningAndAClickOnItsPanelHidesIt)
{
  logic.attach(*wizard);
  window.settle();
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    wizard->showAbout();
    window.settle();
    ASSERT_TRUE(wizard->overlay()->isVisible());
    // The overlay covers the whole 628×336 wizard, and its margins centre the card inside it.
    EXPECT_EQ(rectOf(*wizard->overlay()), (Facet::Rect{0, 0, 628, 336}));
    // (628 − 450) / 2 = 89, (336 − 274) / 2 = 31, then the panel's own outer margins.
    const Trellis::tMargins& margins = wizard->overlay()->getMargins();
    EXPECT_EQ(margins, (Trellis::tMargins{89, 31, 89, 31}));
    const Facet::Rect panel = rectOf(*wizard->overlayPanel());
    EXPECT_EQ(panel.left, 89 + 16);
    EXPECT_EQ(panel.top, 31 + 10);
    clickOn(*wizard->overlayPanel());
    EXPECT_FALSE(wizard->overlay()->isVisible());
  }
}

TEST_F(WizardBehaviourTest, TheAboutTitleOfALongHeadlineIsSmaller)
{
  EXPECT_EQ(attribute(*wizard->aboutTitle(), "titleLength"), "<none>");
  // A headline of more than 36 characters sets "titleLength" to "large"; 36 leaves it unset.
  auto longer = makeWizard(std::string(37, 'H'));
  EXPECT_EQ(attribute(*longer->aboutTitle(), "titleLength"), "large");
  auto limit = makeWizard(std::string(36, 'H'));
  EXPECT_EQ(attribute(*limit->aboutTitle(), "titleLength"), "<none>");
}

TEST_F(WizardBehaviourTest, TheMessageStaysCentredWhenItsNumberOfLinesChanges)
{
  logic.attach(*wizard);
  window.settle();
  const auto centred = [&] {
    const Facet::Rect panel = rectOf(*wizard->infoPanel());
    const Facet::Rect label = rectOf(*wizard->infoLabel());
    // Centred means the label's top offset equals half of the free height, rounded down by the
    // shift, less the label's own top margin.
    return label.top - panel.top == ((panel.height() - label.height()) >> 1) - wizard->infoLabel()->getMargins().top;
  };
  const int32_t oneLine = wizard->infoLabel()->getHeight();
  ASSERT_GT(oneLine, 0);
  EXPECT_TRUE(centred());

  // The wizard starts in Connect, so the first onAction rescans and finds the unit, and the second
  // starts an update whose switch fails, giving UpdateModeFailed with its longer message.
  logic.rebootAnswer = false;
  logic.connect(kVantor61, 0x0180);
  wizard->onAction();
  wizard->onAction();
  window.settle();
  ASSERT_EQ(wizard->getState(), Wizard::eUpdateModeFailed);
  EXPECT_GT(wizard->infoLabel()->getHeight(), oneLine);
  EXPECT_TRUE(centred());

  wizard->showConnect();
  window.settle();
  EXPECT_EQ(wizard->infoLabel()->getHeight(), oneLine);
  EXPECT_TRUE(centred());
}

TEST_F(WizardBehaviourTest, ShowingTheSameViewAgainAsksForNoRepaint)
{
  logic.connect(kVantor61, 0x0180);
  logic.attach(*wizard);
  window.settle();
  // After settling nothing is dirty, and showing the same view again marks nothing for repaint.
  ASSERT_EQ(window.pane().peekDirtyFlags() & Trellis::Pane::kRepaintNeeded, 0u);
  wizard->showUpdateAvailable();
  EXPECT_EQ(window.pane().peekDirtyFlags() & Trellis::Pane::kRepaintNeeded, 0u);
  EXPECT_TRUE(window.pane().update().isEmpty());
}

TEST_F(WizardBehaviourTest, AWheelStepRepaintsOnlyTheWheel)
{
  toUpdating(*wizard, logic, window);
  // Two polls of the worker: the second turns the wheel.
  wizard->onTimer();
  EXPECT_TRUE(window.pane().update().isEmpty());
  wizard->onTimer();
  const Facet::Region dirty = window.pane().update();
  ASSERT_FALSE(dirty.isEmpty());
  EXPECT_EQ(dirty.bounds(), rectOf(*wizard->wheel()));
}

} // namespace
} // namespace Kelo::Test
