#include "orbis/MessageBox.h"
#include "orbis/Diagnostics.h"

#include <gtest/gtest.h>

using namespace Kelo::Orbis;

struct tBoxCase {
  friend void PrintTo(const tBoxCase& c, std::ostream* out)
  {
    *out << "set " << c.buttonSet << " default " << c.defaultButton;
  }
  int buttonSet;
  int defaultButton;
  std::vector<int> buttons;
  int defaultIndex;
};

class MessageBoxRequest : public testing::TestWithParam<tBoxCase> {};

TEST_P(MessageBoxRequest, ButtonsAndDefault)
{
  const auto& c = GetParam();
  const auto request = makeMessageBoxRequest("text", c.buttonSet, c.defaultButton, 0, nullptr);
  EXPECT_EQ(request.buttons, c.buttons);
  EXPECT_EQ(request.defaultButton, c.defaultIndex);
}

INSTANTIATE_TEST_SUITE_P(Sets, MessageBoxRequest,
                         testing::Values(tBoxCase{0, 1, {eOK}, 0}, tBoxCase{1, 0, {eOK, eCancel}, 0},
                                         tBoxCase{1, 1, {eOK, eCancel}, 1}, tBoxCase{2, 3, {eYes, eNo}, 1},
                                         tBoxCase{2, 1, {eYes, eNo}, 0}, tBoxCase{3, 3, {eYes, eNo, eCancel}, 1},
                                         tBoxCase{3, 1, {eYes, eNo, eCancel}, 2}, tBoxCase{4, 1, {eRetry, eCancel}, 1},
                                         tBoxCase{5, 5, {eAbort, eRetry, eIgnore}, 1},
                                         tBoxCase{5, 6, {eAbort, eRetry, eIgnore}, 2},
                                         tBoxCase{5, 4, {eAbort, eRetry, eIgnore}, 0}, tBoxCase{9, 3, {eOK}, 0},
                                         tBoxCase{-1, 0, {eOK}, 0}),
                         [](const auto& info) {
                           return "Set" + std::to_string(info.param.buttonSet + 1) + "Default" +
                                  std::to_string(info.param.defaultButton) + "_" + std::to_string(info.index);
                         });

TEST(MessageBox, PresenterAnswersAndSeesTheRequest)
{
  ScriptedMessageBoxPresenter presenter;
  presenter.queueAnswer(eNo);
  EXPECT_EQ(showMessageBox("Quit?", 2, eNo, eIconQuestion, nullptr), eNo);
  // An empty queue answers with the default button.
  EXPECT_EQ(showMessageBox("Only OK", 9, eNo, 0, "Caption"), eOK);

  const auto requests = presenter.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].text, "Quit?");
  EXPECT_EQ(requests[0].caption, applicationName());
  EXPECT_EQ(requests[0].icon, eIconQuestion);
  EXPECT_EQ(requests[1].caption, "Caption");
  EXPECT_EQ(requests[1].icon, eIconNone);
}

TEST(MessageBox, AnswersOutsideTheVocabularyCountAsOK)
{
  ScriptedMessageBoxPresenter presenter;
  presenter.queueAnswer(42);
  EXPECT_EQ(showMessageBox("x", 1, 0, 0, nullptr), eOK);
}

TEST(MessageBox, WithoutPresenterTheTextGoesToStandardErrorAndTheDefaultIsAnswered)
{
  const auto previous = setMessageBoxPresenter({});
  testing::internal::CaptureStderr();
  const int answer = showMessageBox("Retry the update?", 4, eCancel, eIconWarning, "VTR");
  const std::string written = testing::internal::GetCapturedStderr();
  setMessageBoxPresenter(previous);
  EXPECT_EQ(answer, eCancel);
  EXPECT_EQ(written, "VTR: Retry the update? [Retry Cancel*]\n");
}
