#pragma once
// Message boxes with a fixed vocabulary of buttons, icons and answers.
// A presenter (installed by the user-interface library, or a scripted one in tests) shows them;
// without a presenter the text goes to standard error and the default answer is returned.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Kelo::Orbis {

// Answer codes; the same numbering names the default button. A default that is not one of the
// set's buttons makes the first button the default.
enum eMessageBoxAnswer : int { eOK = 0, eCancel = 1, eYes = 2, eNo = 3, eAbort = 4, eRetry = 5, eIgnore = 6 };

// Button sets, their buttons left to right; any other value shows OK alone.
enum eMessageBoxButtons : int {
  eButtonsOK = 0,
  eButtonsOKCancel = 1,
  eButtonsYesNo = 2,
  eButtonsYesNoCancel = 3,
  eButtonsRetryCancel = 4,
  eButtonsAbortRetryIgnore = 5,
};

// Icons; any other value shows none.
enum eMessageBoxIcon : int { eIconNone = 0, eIconError = 1, eIconWarning = 2, eIconQuestion = 3, eIconInformation = 4 };

// What a presenter is asked to show.
struct tMessageBoxRequest {
  std::string text;         // UTF-8
  std::string caption;      // UTF-8, the application name when none was given
  std::vector<int> buttons; // answer codes, left to right
  int defaultButton = 0;    // index into buttons
  eMessageBoxIcon icon = eIconNone;
};

// A presenter shows the box modally on the calling thread and returns the answer code of the
// button pressed.
using MessageBoxPresenter = std::function<int(const tMessageBoxRequest&)>;

// Installs the presenter (an empty function removes it); returns the previous one.
MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter presenter);

// The request that showMessageBox makes of the presenter for these arguments.
tMessageBoxRequest makeMessageBoxRequest(const char* text, eMessageBoxButtons buttonSet,
                                         eMessageBoxAnswer defaultButton, eMessageBoxIcon icon, const char* caption);

// Shows the box and returns the answer. May be called from any thread.
eMessageBoxAnswer showMessageBox(const char* text, eMessageBoxButtons buttonSet, eMessageBoxAnswer defaultButton,
                                 eMessageBoxIcon icon, const char* caption);

// A presenter for tests: answers from a queue (the default button when the queue is empty) and
// records every request. Installs itself on construction and restores the previous presenter
// on destruction.
class ScriptedMessageBoxPresenter {
public:
  ScriptedMessageBoxPresenter();
  ~ScriptedMessageBoxPresenter();
  ScriptedMessageBoxPresenter(const ScriptedMessageBoxPresenter&) = delete;
  ScriptedMessageBoxPresenter& operator=(const ScriptedMessageBoxPresenter&) = delete;

  void queueAnswer(int answer);
  std::vector<tMessageBoxRequest> requests() const;

private:
  int present(const tMessageBoxRequest& request);

  mutable std::mutex m_mutex;
  std::deque<int> m_answers;
  std::vector<tMessageBoxRequest> m_requests;
  MessageBoxPresenter m_previous;
};

} // namespace Kelo::Orbis
