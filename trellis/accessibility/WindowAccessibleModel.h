#pragma once
// The accessible objects of one Trellis window: a frame named after the window's title and,
// below it, the widgets that are effectively visible, described from their kind (buttons push,
// labels and wrapped texts read, bars group) and then by the program's describer. A bar that
// groups fewer than two objects and has no name is left out, so that nesting made for layout
// does not show. Refreshing compares the new objects with those of the last refresh.

#include "trellis/accessibility/AccessibleTopLevel.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace Kelo::Trellis {

class Pane;
class Widget;

class WindowAccessibleModel : public AccessibleTopLevel {
public:
  explicit WindowAccessibleModel(Pane& pane) : m_pane(pane) {}

  Pane& pane() const { return m_pane; }
  // Describes the tree as it is now and answers what changed since the last refresh (nothing
  // the first time).
  std::vector<tAccessibleChange> refresh();

  // Action 0 of a button is its click, posted to the pane's next tick.
  bool performAction(uint32_t id, size_t index) override;
  bool grabFocus(uint32_t id) override;
  Facet::Point toScreen(Facet::Point client) const override;

  // The widget an object stands for; null for the frame and for objects that left.
  std::shared_ptr<Widget> widgetOf(uint32_t id) const;

private:
  struct tEntry {
    std::weak_ptr<Widget> widget;
    uint32_t id;
  };

  tAccessibleNode describeFrame() const;
  tAccessibleNode describeWidget(const Widget& widget) const;
  void collect(const Widget& widget, uint32_t parent, std::vector<uint32_t>& siblings, AccessibleNodes& nodes);
  uint32_t idOf(const Widget& widget);

  Pane& m_pane;
  bool m_refreshed = false;
  std::unordered_map<const Widget*, tEntry> m_ids;
  std::unordered_map<uint32_t, std::weak_ptr<Widget>> m_widgets;
};

} // namespace Kelo::Trellis
