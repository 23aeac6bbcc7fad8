/*
 * Keeps one process-wide accessible tree. The first wanted windowCreated creates it, and it goes
 * away when the last window model is removed. While it exists, the message-box presenter is
 * wrapped so that each box shown on the interface thread is a top-level object for as long as it
 * is up. Windows are found by pane address. Updates are diffed and sent to the bridge only while
 * it serves, and each top level's reported index is its position in the list.
 */
#include "trellis/accessibility/AccessibleApplication.h"

#include "trellis/Pane.h"
#include "trellis/accessibility/MessageBoxAccessible.h"
#include "trellis/accessibility/WindowAccessibleModel.h"

#include "facet/Platform.h"
#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

// The program's short name, which glibc provides, serves as the fallback application name.
extern char* program_invocation_short_name; // NOLINT(readability-redundant-declaration)

namespace Kelo::Trellis {

namespace {
std::unique_ptr<AccessibleApplication>& theApplication()
{
  static std::unique_ptr<AccessibleApplication> s_application;
  return s_application;
}

// The presenter that shows message boxes, which ours hands every box to.
Orbis::MessageBoxPresenter& innerPresenter()
{
  static Orbis::MessageBoxPresenter s_presenter;
  return s_presenter;
}

int presentExposed(const Orbis::tMessageBoxRequest& request)
{
  // Copied, so the callable stays alive even if windowDestroyed empties innerPresenter during the
  // nested loop.
  const Orbis::MessageBoxPresenter inner = innerPresenter();
  AccessibleApplication* application = AccessibleApplication::instance();
  return application ? application->presentMessageBox(request, inner) : inner(request);
}

std::thread::id& interfaceThread()
{
  static std::thread::id s_thread;
  return s_thread;
}

// Where a user sees windows and has not turned the bridge off, the way desktop programs agree on.
bool wanted()
{
  // Only the exact value "1" turns the tree off; "0" or "true" leave it on.
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off && std::strcmp(off, "1") == 0)
    return false;
  const Facet::DETAIL::IPlatform* platform = Facet::DETAIL::platform();
  return platform && platform->capabilities().visibleWindows;
}

// Linear search by pane address; message boxes fail the cast and are skipped.
WindowAccessibleModel* modelOf(const std::vector<std::unique_ptr<AccessibleTopLevel>>& topLevels, const Pane& pane)
{
  for (const auto& topLevel : topLevels)
    if (auto* model = dynamic_cast<WindowAccessibleModel*>(topLevel.get()); model && &model->pane() == &pane)
      return model;
  return nullptr;
}
} // namespace

AccessibleApplication* AccessibleApplication::instance()
{
  return theApplication().get();
}

void AccessibleApplication::windowCreated(Pane& pane)
{
  if (!theApplication()) {
    // Not wanted: no tree is made, and the later update and destroy hooks find none and return.
    if (!wanted())
      return;
    interfaceThread() = std::this_thread::get_id();
    theApplication() = std::make_unique<AccessibleApplication>();
    // Without a presenter Orbis answers on standard error, which has nothing to expose.
    Orbis::MessageBoxPresenter current = Orbis::setMessageBoxPresenter(nullptr);
    if (current) {
      innerPresenter() = std::move(current);
      Orbis::setMessageBoxPresenter(presentExposed);
    }
  }
  // A pane that already has a model is not added twice.
  theApplication()->addWindow(pane);
}

void AccessibleApplication::windowUpdated(Pane& pane)
{
  if (theApplication())
    theApplication()->updateWindow(pane);
}

void AccessibleApplication::windowDestroyed(Pane& pane)
{
  if (!theApplication())
    return;
  theApplication()->removeWindow(pane);
  // Message boxes do not keep the tree alive; only window models count.
  if (theApplication()->hasWindows())
    return;
  // The tree goes first; then the wrapped presenter is put back and innerPresenter is left empty.
  theApplication().reset();
  if (innerPresenter())
    Orbis::setMessageBoxPresenter(std::exchange(innerPresenter(), nullptr));
}

AccessibleApplication::AccessibleApplication(std::unique_ptr<IAccessibilityBridge> bridge)
    : m_bridge(bridge ? std::move(bridge) : createAccessibilityBridge(*this))
{
}

AccessibleApplication::~AccessibleApplication()
{
  // The bridge asks the tree while it says goodbye.
  m_bridge.reset();
}

std::string AccessibleApplication::name() const
{
  if (const Facet::Application* application = Facet::currentApplication(); application && !application->name().empty())
    return application->name();
  // Empty when neither the loop nor the program gives a name.
  return program_invocation_short_name ? program_invocation_short_name : "";
}

AccessibleTopLevel* AccessibleApplication::topLevelOf(uint32_t id) const
{
  // The first top level that holds the id answers.
  for (const auto& topLevel : m_topLevels)
    if (topLevel->node(id))
      return topLevel.get();
  return nullptr;
}

const tAccessibleNode* AccessibleApplication::node(uint32_t id) const
{
  const AccessibleTopLevel* topLevel = topLevelOf(id);
  return topLevel ? topLevel->node(id) : nullptr;
}

void AccessibleApplication::refreshAll()
{
  for (const auto& topLevel : m_topLevels)
    if (auto* model = dynamic_cast<WindowAccessibleModel*>(topLevel.get()))
      model->refresh();
}

void AccessibleApplication::addWindow(Pane& pane)
{
  if (modelOf(m_topLevels, pane))
    return;
  auto model = std::make_unique<WindowAccessibleModel>(pane);
  // Described before it is added, so the bridge reads a complete window when told; changes from
  // this first refresh are not reported.
  model->refresh();
  addTopLevel(std::move(model));
}

void AccessibleApplication::updateWindow(Pane& pane)
{
  // While not serving the model is not refreshed at all; refreshAll brings it up to date later.
  if (!m_bridge || !m_bridge->serving())
    return;
  if (WindowAccessibleModel* model = modelOf(m_topLevels, pane)) {
    const std::vector<tAccessibleChange> changes = model->refresh();
    if (!changes.empty())
      m_bridge->changed(changes);
  }
}

void AccessibleApplication::removeWindow(Pane& pane)
{
  if (WindowAccessibleModel* model = modelOf(m_topLevels, pane))
    removeTopLevel(model->topId());
}

bool AccessibleApplication::hasWindows() const
{
  return std::any_of(m_topLevels.begin(), m_topLevels.end(), [](const auto& topLevel) {
    return dynamic_cast<WindowAccessibleModel*>(topLevel.get()) != nullptr;
  });
}

int AccessibleApplication::presentMessageBox(const Orbis::tMessageBoxRequest& request,
                                             const Orbis::MessageBoxPresenter& present)
{
  // A box asked for on another thread is shown but never enters the tree.
  if (std::this_thread::get_id() != interfaceThread())
    return present(request);
  auto box = std::make_unique<MessageBoxAccessible>(request);
  const uint32_t id = box->topId();
  addTopLevel(std::move(box));
  // The presenter may run a nested loop, during which windows can come and go.
  const int answer = present(request);
  // The box's presenter ran the loop, which may have ended the tree.
  if (instance() == this)
    removeTopLevel(id);
  return answer;
}

void AccessibleApplication::addTopLevel(std::unique_ptr<AccessibleTopLevel> topLevel)
{
  const uint32_t id = topLevel->topId();
  m_topLevels.push_back(std::move(topLevel));
  // The new top level is always last, so its index is the old size.
  if (m_bridge)
    m_bridge->topLevelAdded(id, int32_t(m_topLevels.size() - 1));
}

void AccessibleApplication::removeTopLevel(uint32_t id)
{
  const auto it = std::find_if(m_topLevels.begin(), m_topLevels.end(),
                               [id](const auto& topLevel) { return topLevel->topId() == id; });
  if (it == m_topLevels.end())
    return;
  // The index is taken before erasing, while the bridge can still read the object; each later top
  // level then moves down by one.
  const auto index = int32_t(it - m_topLevels.begin());
  // Told first, so that the bridge can still read what leaves.
  if (m_bridge)
    m_bridge->topLevelRemoved(id, index);
  m_topLevels.erase(it);
}

} // namespace Kelo::Trellis
