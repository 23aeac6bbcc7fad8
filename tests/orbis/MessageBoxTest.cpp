/*
 * Tests how a message box request is built and answered. makeMessageBoxRequest turns a button set
 * and a preferred default into an ordered list of answers, plus the index of the default in that
 * list. showMessageBox hands the request to the presenter. The tests rely on a
 * ScriptedMessageBoxPresenter that exists at the time of the call being the one used. It records
 * each request and answers from a queue. With no presenter, the text goes to standard error and
 * the default is returned.
 */
#include "orbis/MessageBox.h"
#include "orbis/Diagnostics.h"

#include <gtest/gtest.h>

using namespace Kelo::Orbis;

// Button sets outside the vocabulary, which show OK alone.
constexpr auto kUnknownSet = static_cast<eMessageBoxButtons>(9);
constexpr auto kNegativeSet = static_cast<eMessageBoxButtons>(-1);
// An answer code a presenter may return that names no button.
constexpr int kAnswerOutsideTheVocabulary = 42;

// buttons is the expected answer order, and defaultIndex points into it.
struct tBoxCase {
  friend void PrintTo(const tBoxCase& c, std::ostream* out)
  {
    *out << "set " << c.buttonSet << " default " << c.defaultButton;
  }
  eMessageBoxButtons buttonSet;
  eMessageBoxAnswer defaultButton;
  std::vector<int> buttons;
  int defaultIndex;
};

class MessageBoxRequest : public testing::TestWithParam<tBoxCase> {};

TEST_P(MessageBoxRequest, ButtonsAndDefault)
{
  const auto& c = GetParam();
  const auto request = makeMessageBoxRequest("text", c.buttonSet, c.defaultButton, eIconNone, nullptr);
  EXPECT_EQ(request.buttons, c.buttons);
  EXPECT_EQ(request.defaultButton, c.defaultIndex);
}

// A default that is not in the set falls back to index 0. For example, YesNo with eCancel selects
// Yes, and any unknown set gives OK alone at index 0.
INSTANTIATE_TEST_SUITE_P(Sets, MessageBoxRequest,
                         testing::Values(tBoxCase{eButtonsOK, eCancel, {eOK}, 0},
                                         tBoxCase{eButtonsOKCancel, eOK, {eOK, eCancel}, 0},
                                         tBoxCase{eButtonsOKCancel, eCancel, {eOK, eCancel}, 1},
                                         tBoxCase{eButtonsYesNo, eNo, {eYes, eNo}, 1},
                                         tBoxCase{eButtonsYesNo, eCancel, {eYes, eNo}, 0},
                                         tBoxCase{eButtonsYesNoCancel, eNo, {eYes, eNo, eCancel}, 1},
                                         tBoxCase{eButtonsYesNoCancel, eCancel, {eYes, eNo, eCancel}, 2},
                                         tBoxCase{eButtonsRetryCancel, eCancel, {eRetry, eCancel}, 1},
                                         tBoxCase{eButtonsAbortRetryIgnore, eRetry, {eAbort, eRetry, eIgnore}, 1},
                                         tBoxCase{eButtonsAbortRetryIgnore, eIgnore, {eAbort, eRetry, eIgnore}, 2},
                                         tBoxCase{eButtonsAbortRetryIgnore, eAbort, {eAbort, eRetry, eIgnore}, 0},
                                         tBoxCase{kUnknownSet, eNo, {eOK}, 0}, tBoxCase{kNegativeSet, eOK, {eOK}, 0}),
                         [](const auto& info) {
                           // Adding 1 keeps the -1 set from putting a minus sign into the name,
                           // which gtest names do not accept. The index makes each name unique.
                           return "Set" + std::to_string(info.param.buttonSet + 1) + "Default" +
                                  std::to_string(info.param.defaultButton) + "_" + std::to_string(info.index);
                         });

TEST(MessageBox, PresenterAnswersAndSeesTheRequest)
{
  ScriptedMessageBoxPresenter presenter;
  presenter.queueAnswer(eNo);
  // The queued eNo is returned as the answer.
  EXPECT_EQ(showMessageBox("Quit?", eButtonsYesNo, eNo, eIconQuestion, nullptr), eNo);
  // An empty queue answers with the default button.
  EXPECT_EQ(showMessageBox("Only OK", kUnknownSet, eNo, eIconNone, "Caption"), eOK);

  const auto requests = presenter.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].text, "Quit?");
  // A null caption is replaced by the application name.
  EXPECT_EQ(requests[0].caption, applicationName());
  EXPECT_EQ(requests[0].icon, eIconQuestion);
  EXPECT_EQ(requests[1].caption, "Caption");
  EXPECT_EQ(requests[1].icon, eIconNone);
}

TEST(MessageBox, AnswersOutsideTheVocabularyCountAsOK)
{
  ScriptedMessageBoxPresenter presenter;
  presenter.queueAnswer(kAnswerOutsideTheVocabulary);
  // The unknown code 42 is turned into eOK.
  EXPECT_EQ(showMessageBox("x", eButtonsOKCancel, eOK, eIconNone, nullptr), eOK);
}

TEST(MessageBox, WithoutPresenterTheTextGoesToStandardErrorAndTheDefaultIsAnswered)
{
  // The previous presenter is kept so it can be put back right after the call.
  const auto previous = setMessageBoxPresenter({});
  testing::internal::CaptureStderr();
  const eMessageBoxAnswer answer =
      showMessageBox("Retry the update?", eButtonsRetryCancel, eCancel, eIconWarning, "VTR");
  const std::string written = testing::internal::GetCapturedStderr();
  setMessageBoxPresenter(previous);
  EXPECT_EQ(answer, eCancel);
  // The line reads caption, colon, text, then the buttons in brackets, with * after the default.
  EXPECT_EQ(written, "VTR: Retry the update? [Retry Cancel*]\n");
}
