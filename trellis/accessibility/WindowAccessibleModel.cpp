/*
 * Builds the accessible tree of one window on demand and maps its ids back to live widgets.
 * refresh takes the frame from describeFrame, then has collect walk the widget tree, asking
 * describeWidget, idOf and the program's describer for each widget. It diffs the result against
 * the previous tree. m_ids keeps an id stable for a widget as long as every refresh meets it.
 * m_widgets is rebuilt on each walk so that performAction and grabFocus can reach the widget
 * behind an id, and only through a weak pointer.
 */
#include "trellis/accessibility/WindowAccessibleModel.h"

#include "trellis/Pane.h"
#include "trellis/accessibility/AccessibleDescriber.h"
#include "trellis/widgets/Bar.h"
#include "trellis/widgets/Button.h"
#include "trellis/widgets/Label.h"
#include "trellis/widgets/MultilineText.h"

#include "facet/window/WindowBase.h"
#include "facet/window/WindowImpl.h"

namespace Kelo::Trellis {

namespace {
namespace S = AccessibleState;

// The states every widget kind shares.
uint32_t widgetStates(const Widget& widget, const Pane& pane, bool windowShown)
{
  uint32_t states = 0;
  if (widget.isEffectivelyEnabled())
    states |= S::Enabled;
  if (widget.hasFlags(WidgetFlag::EffectivelyVisible | WidgetFlag::Attached)) {
    // Showing is only set inside this branch, so it implies Visible. It also needs the window
    // shown and a non-empty visible rect.
    states |= S::Visible;
    if (windowShown && !widget.getVisibleRect().isEmpty())
      states |= S::Showing;
  }
  if (widget.hasFlags(WidgetFlag::Focusable))
    states |= S::Focusable;
  // Both conditions are required, so the focused widget of a window without input focus reports
  // only Focusable.
  if (pane.getFocus() == &widget && pane.hasWindowFocus())
    states |= S::Focused;
  return states;
}

void describeText(tAccessibleNode& node, const std::string& text, bool wraps)
{
  // An empty text gives eNone, so collect drops the object and lifts its children to its parent.
  node.role = text.empty() ? eAccessibleRole::eNone : eAccessibleRole::eLabel;
  node.name = text;
  node.text = text;
  node.hasText = true;
  // A newline alone makes a label MultiLine: "a\nb" is MultiLine even though wraps is false.
  node.states |= wraps || text.find('\n') != std::string::npos ? S::MultiLine : S::SingleLine;
}
} // namespace

std::vector<tAccessibleChange> WindowAccessibleModel::refresh()
{
  AccessibleNodes nodes;
  tAccessibleNode frame = describeFrame();
  std::unordered_map<uint32_t, std::weak_ptr<Widget>> seen;
  // m_widgets starts empty so that idOf refills it with just the widgets met in this walk. The
  // previous map ends up in seen and is dropped on return.
  m_widgets.swap(seen);
  if (const Widget* root = m_pane.getRootWidget())
    collect(*root, frame.id, frame.children, nodes);
  // The frame is inserted after the walk because collect appends the top-level ids to
  // frame.children.
  nodes.emplace(frame.id, std::move(frame));
  // Widgets that were not met this time are gone or hidden; coming back gives them a new id.
  std::erase_if(m_ids, [this](const auto& entry) { return !m_widgets.contains(entry.second.id); });

  std::vector<tAccessibleChange> changes;
  // The first refresh has nothing to compare against, so it answers an empty list.
  if (m_refreshed)
    changes = diffAccessibleNodes(m_nodes, nodes);
  m_nodes.swap(nodes);
  m_refreshed = true;
  return changes;
}

tAccessibleNode WindowAccessibleModel::describeFrame() const
{
  tAccessibleNode frame;
  frame.id = m_topId;
  frame.role = eAccessibleRole::eFrame;
  const Facet::WindowBase* window = m_pane.getWindow();
  if (window && window->impl())
    frame.name = window->impl()->title();
  frame.states = S::Enabled;
  if (!window || window->isVisible())
    frame.states |= S::Visible | S::Showing;
  if (m_pane.hasWindowFocus())
    frame.states |= S::Active;
  // The frame's rect starts at the client origin and spans the pane's size.
  frame.rect = Facet::Rect::fromSize(0, 0, m_pane.getSize().width, m_pane.getSize().height);
  return frame;
}

tAccessibleNode WindowAccessibleModel::describeWidget(const Widget& widget) const
{
  const Facet::WindowBase* window = m_pane.getWindow();
  tAccessibleNode node;
  node.widgetId = widget.getId().text();
  // A pane without a window counts as shown, which is the same rule describeFrame uses.
  node.states = widgetStates(widget, m_pane, !window || window->isVisible());
  node.rect = widget.getRect();
  // The first matching cast wins. A widget of any other kind keeps eNone unless the describer
  // gives it a role, and is then left out.
  if (const auto* button = dynamic_cast<const Button*>(&widget)) {
    node.role = eAccessibleRole::ePushButton;
    node.name = button->getText();
    node.actions = {"click"};
  } else if (const auto* label = dynamic_cast<const Label*>(&widget)) {
    describeText(node, label->getText(), false);
  } else if (const auto* text = dynamic_cast<const DETAIL::MultilineText*>(&widget)) {
    describeText(node, text->getText(), true);
  } else if (dynamic_cast<const Bar*>(&widget) != nullptr) {
    node.role = eAccessibleRole::ePanel;
  }
  return node;
}

void WindowAccessibleModel::collect(const Widget& widget, uint32_t parent, std::vector<uint32_t>& siblings,
                                    AccessibleNodes& nodes)
{
  // A hidden subtree gets no ids in this walk, so the pruning in refresh drops its ids and it
  // comes back under new ones.
  if (!widget.hasFlags(WidgetFlag::EffectivelyVisible))
    return;
  tAccessibleNode node = describeWidget(widget);
  node.id = idOf(widget);
  node.parent = parent;
  // The describer runs after the built-in description, so it can override role, name, states or
  // actions.
  if (const AccessibleDescriber* describer = findAccessibleDescriber(m_pane.getRootWidget()))
    (*describer)(widget, node);
  // Children are collected before the skip test, so node.children already holds their final ids.
  for (const Widget::Ptr& child : widget.getChildren())
    collect(*child, node.id, node.children, nodes);

  // For example, an unnamed bar with one exposed child vanishes, and that child takes its place
  // under the grandparent. With two children, or with a name, the bar stays.
  const bool groupsNothing = node.role == eAccessibleRole::ePanel && node.name.empty() && node.children.size() < 2;
  if (node.role == eAccessibleRole::eNone || groupsNothing) {
    for (const uint32_t child : node.children) {
      // Every id in node.children was emplaced by a deeper collect, so this updates an existing
      // node.
      nodes[child].parent = parent;
      siblings.push_back(child);
    }
    return;
  }
  siblings.push_back(node.id);
  nodes.emplace(node.id, std::move(node));
}

uint32_t WindowAccessibleModel::idOf(const Widget& widget)
{
  auto it = m_ids.find(&widget);
  // An address met again after its widget died is another widget.
  if (it == m_ids.end() || it->second.widget.lock().get() != &widget)
    it = m_ids.insert_or_assign(&widget, tEntry{std::const_pointer_cast<Widget>(widget.shared_from_this()), newId()})
             .first;
  // Recording the id here is what lets refresh keep this entry of m_ids.
  m_widgets[it->second.id] = it->second.widget;
  return it->second.id;
}

std::shared_ptr<Widget> WindowAccessibleModel::widgetOf(uint32_t id) const
{
  const auto it = m_widgets.find(id);
  return it == m_widgets.end() ? nullptr : it->second.lock();
}

bool WindowAccessibleModel::performAction(uint32_t id, size_t index)
{
  const tAccessibleNode* target = node(id);
  // Only buttons act, and only at an index their actions list has, which means index 0 ("click").
  if (!target || index >= target->actions.size() || !std::dynamic_pointer_cast<Button>(widgetOf(id)))
    return false;
  // Clicking inside the caller would run the program's reaction (a message box, say) while the
  // platform still handles the request.
  m_pane.post([widget = std::weak_ptr<Widget>(widgetOf(id))] {
    const auto button = std::dynamic_pointer_cast<Button>(widget.lock());
    // This is checked again when the task runs, since between the post and the run the button may
    // have died, been disabled or been hidden.
    if (!button || !button->isEffectivelyEnabled() || !button->hasFlags(WidgetFlag::EffectivelyVisible))
      return;
    // The click is sent as a single first press without modifiers.
    const ButtonImpl::tSignalData data{.modifiers = 0, .firstPress = 1, .doubleClick = 0};
    button->clicked(&data);
  });
  return true;
}

bool WindowAccessibleModel::grabFocus(uint32_t id)
{
  const std::shared_ptr<Widget> widget = widgetOf(id);
  if (!widget || !widget->hasFlags(WidgetFlag::Focusable) || !widget->isEffectivelyEnabled())
    return false;
  m_pane.setFocus(widget.get());
  // The answer is read back from the pane instead of assumed, because setFocus may not move the
  // focus.
  return m_pane.getFocus() == widget.get();
}

Facet::Point WindowAccessibleModel::toScreen(Facet::Point client) const
{
  return m_pane.paneToScreen(client);
}

} // namespace Kelo::Trellis
