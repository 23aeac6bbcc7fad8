/*
 * Builds a request from the message-box arguments, hands it to the process-wide presenter, and
 * maps the answer back to the answer vocabulary. The presenter is held under a mutex and copied
 * out before it is called, so a modal presenter does not hold the lock while it runs.
 * ScriptedMessageBoxPresenter installs itself through the same setter and answers from a queue.
 */
#include "orbis/MessageBox.h"

#include "orbis/Diagnostics.h"

#include <cstdio>
#include <string>

namespace Kelo::Orbis {

namespace {
std::mutex presenterMutex;
MessageBoxPresenter presenter;

// The order of each list fixes the indices that defaultButton refers to.
std::vector<int> buttonsOf(eMessageBoxButtons buttonSet)
{
  switch (buttonSet) {
  case eButtonsOKCancel: return {eOK, eCancel};
  case eButtonsYesNo: return {eYes, eNo};
  case eButtonsYesNoCancel: return {eYes, eNo, eCancel};
  case eButtonsRetryCancel: return {eRetry, eCancel};
  case eButtonsAbortRetryIgnore: return {eAbort, eRetry, eIgnore};
  case eButtonsOK:
  default: return {eOK};
  }
}

const char* buttonLabel(int answer)
{
  switch (answer) {
  case eCancel: return "Cancel";
  case eYes: return "Yes";
  case eNo: return "No";
  case eAbort: return "Abort";
  case eRetry: return "Retry";
  case eIgnore: return "Ignore";
  default: return "OK";
  }
}

// With no presenter (and so no display) the user still learns what happened.
int presentOnStandardError(const tMessageBoxRequest& request)
{
  std::string buttons;
  for (size_t i = 0; i < request.buttons.size(); ++i) {
    buttons += i == 0 ? "[" : " ";
    buttons += buttonLabel(request.buttons[i]);
    // The default button gets an asterisk, giving output such as "App: Discard changes? [Yes No*
    // Cancel]".
    if (static_cast<int>(i) == request.defaultButton)
      buttons += "*";
  }
  buttons += "]";
  std::fprintf(stderr, "%s: %s %s\n", request.caption.c_str(), request.text.c_str(), buttons.c_str());
  std::fflush(stderr);
  return request.buttons[request.defaultButton];
}
} // namespace

MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter newPresenter)
{
  std::lock_guard lock(presenterMutex);
  // After the swap the by-value parameter holds the old presenter, which is returned.
  std::swap(presenter, newPresenter);
  return newPresenter;
}

tMessageBoxRequest makeMessageBoxRequest(const char* text, eMessageBoxButtons buttonSet,
                                         eMessageBoxAnswer defaultButton, eMessageBoxIcon icon, const char* caption)
{
  tMessageBoxRequest request;
  request.text = text ? text : "";
  request.caption = caption ? caption : applicationName();
  request.buttons = buttonsOf(buttonSet);
  request.icon = icon >= eIconError && icon <= eIconInformation ? icon : eIconNone;

  // Only these pairs move the default away from the first button.
  switch (buttonSet) {
  case eButtonsOKCancel: request.defaultButton = defaultButton == eCancel ? 1 : 0; break;
  case eButtonsYesNo: request.defaultButton = defaultButton == eNo ? 1 : 0; break;
  // The indices match buttonsOf: with Yes/No/Cancel, eNo gives 1 and eCancel gives 2. A default
  // outside the set, such as eRetry with OK/Cancel, gives 0.
  case eButtonsYesNoCancel: request.defaultButton = defaultButton == eNo ? 1 : defaultButton == eCancel ? 2 : 0; break;
  case eButtonsRetryCancel: request.defaultButton = defaultButton == eCancel ? 1 : 0; break;
  case eButtonsAbortRetryIgnore:
    request.defaultButton = defaultButton == eRetry ? 1 : defaultButton == eIgnore ? 2 : 0;
    break;
  case eButtonsOK:
  default: request.defaultButton = 0; break;
  }
  return request;
}

eMessageBoxAnswer showMessageBox(const char* text, eMessageBoxButtons buttonSet, eMessageBoxAnswer defaultButton,
                                 eMessageBoxIcon icon, const char* caption)
{
  const tMessageBoxRequest request = makeMessageBoxRequest(text, buttonSet, defaultButton, icon, caption);
  MessageBoxPresenter current;
  {
    std::lock_guard lock(presenterMutex);
    // The presenter is copied under the lock and called outside it, so it can itself call
    // setMessageBoxPresenter or showMessageBox without deadlock.
    current = presenter;
  }
  const int answer = current ? current(request) : presentOnStandardError(request);
  // An answer outside the vocabulary counts as OK.
  return answer >= eOK && answer <= eIgnore ? static_cast<eMessageBoxAnswer>(answer) : eOK;
}

// The installed lambda captures this, so it is valid only while this object lives; the destructor
// puts the saved presenter back.
ScriptedMessageBoxPresenter::ScriptedMessageBoxPresenter()
    : m_previous(setMessageBoxPresenter([this](const tMessageBoxRequest& request) { return present(request); }))
{
}

ScriptedMessageBoxPresenter::~ScriptedMessageBoxPresenter()
{
  // Restores the presenter saved at construction, even if another was installed since.
  setMessageBoxPresenter(std::move(m_previous));
}

void ScriptedMessageBoxPresenter::queueAnswer(int answer)
{
  std::lock_guard lock(m_mutex);
  m_answers.push_back(answer);
}

std::vector<tMessageBoxRequest> ScriptedMessageBoxPresenter::requests() const
{
  std::lock_guard lock(m_mutex);
  return m_requests;
}

int ScriptedMessageBoxPresenter::present(const tMessageBoxRequest& request)
{
  // Every request is recorded, including those answered by default.
  std::lock_guard lock(m_mutex);
  m_requests.push_back(request);
  // With an empty queue it answers with the default button's code, as the standard-error fallback
  // does.
  if (m_answers.empty())
    return request.buttons[request.defaultButton];
  const int answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

} // namespace Kelo::Orbis
