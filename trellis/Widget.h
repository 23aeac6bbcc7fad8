#pragma once
// One node of a widget tree. Parents own their children through shared references; the parent
// link and the pane link never own. Geometry is kept relative to the parent's content origin
// (its rectangle less its inner margins, moved by its child offset); the update pass turns it
// into absolute and visible rectangles in pane coordinates. Every operation runs on the
// user-interface thread, except requestRepaint, which only sets atomic bits.

#include "facet/geometry/Rect.h"
#include "facet/geometry/Region.h"
#include "facet/window/WindowGeometry.h"
#include "trellis/WidgetFlags.h"
#include "trellis/WidgetMouse.h"
#include "trellis/dragdrop/DragDropEventTarget.h"
#include "trellis/dragdrop/DragDropSource.h"
#include "trellis/paint/PaintContext.h"
#include "trellis/paint/StylePaintTable.h"
#include "trellis/style/IStyleElement.h"
#include "trellis/style/InternedName.h"
#include "trellis/style/PropertyValue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Trellis {

class Pane;
class StyleSheet;

struct tMargins {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const tMargins&) const = default;
};

// What getRepaintArea answers.
enum class eRepaintArea : int {
  eWholeWhenRequested = 0, // the whole rectangle when any request bit was set
  eWhole = 1,
  eRegion = 2, // the region filled in, in widget coordinates
};

class Widget : public DragDropEventTarget,
               public DragDropSource,
               public IStyleElement,
               public std::enable_shared_from_this<Widget> {
public:
  using Ptr = std::shared_ptr<Widget>;
  // Answers false for widget points that are not part of the widget.
  using HitTestShape = std::function<bool(int32_t x, int32_t y)>;
  // The request bit requestRepaint sets when it is given none.
  static constexpr uint32_t kDefaultRepaintBit = 0x1;

  Widget();
  // Detaches the children (each leaving the pane hears onAttachChanged(false)) and forgets this
  // widget in its pane and in the style caches.
  ~Widget() override;
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;

  // ---- Virtual operations, in their fixed order (the destructor and the event target's come
  // first).
  // The type name selectors test: "Bar", "Button", ...
  virtual InternedName getClassName() const = 0;
  virtual bool isDormant() const { return false; }
  virtual void onVisibilityChanged(bool /*visible*/) {}
  // The widget's layout ran: its size or position, or a child's size, changed.
  virtual void onGeometryChanged() {}
  virtual void onFrameTick() {}
  virtual void onAttachChanged(bool /*attached*/) {}
  virtual void paint(const PaintContext& /*context*/) {}
  // True makes the widget the pointer's target before its children are asked.
  virtual bool interceptPointer(bool /*inside*/, uint32_t /*eventType*/) { return false; }
  virtual bool interceptDrag(bool /*inside*/, uint32_t /*eventType*/) { return false; }
  // A code of WidgetMouse with the point in widget coordinates.
  virtual void onMouse(uint32_t /*code*/, const tWidgetMouseData& /*data*/) {}
  // Passes the steps to the parent, so wheel input climbs until a widget takes it.
  virtual void onWheel(const tWidgetWheelData& data, int32_t axis);
  // A keyboard event of the window (type 1100 to 1104) and its record; true when handled.
  virtual bool onKey(uint32_t /*type*/, void* /*data*/) { return false; }
  virtual void onTimer() {}
  virtual void onInputChanged() {}
  // Reads the geometry properties of the widget's style; kinds extend it and call this first.
  virtual void applyStyle();
  virtual void onUpdated() {}
  virtual void setWidth(int32_t width);
  virtual void setHeight(int32_t height);
  // The widget's shape in pane coordinates; false when it has none.
  virtual bool getShape(Facet::Region& shape) const;
  // The part to repaint for the request bits; with eRegion, `area` holds it (widget coordinates).
  virtual eRepaintArea getRepaintArea(Facet::Region& area, uint32_t requestBits);

  // ---- Element query of style matching.
  InternedName styleTypeName() const override { return getClassName(); }
  InternedName styleId() const override { return m_id; }
  InternedName styleClass() const override { return m_styleClass; }
  const std::string* styleAttribute(InternedName name) const override;
  tStates styleStates() const override;
  const IStyleElement* styleParent() const override { return m_parent; }
  StyleSheet* styleSheet() const override;

  // ---- Tree.
  // Appends `child` (taking it from its previous parent) and gives it the id.
  void addChild(const Ptr& child, InternedName id = InternedName());
  void addChild(const Ptr& child, std::string_view id) { addChild(child, InternedName(id)); }
  void removeChild(Widget* child);
  Widget* getParent() const { return m_parent; }
  const std::vector<Ptr>& getChildren() const { return m_children; }
  Pane* getPane() const { return m_pane; }
  InternedName getId() const { return m_id; }
  void setId(InternedName id) { m_id = id; }

  // ---- State.
  uint32_t getFlags() const { return m_flags; }
  bool hasFlags(uint32_t flags) const { return (m_flags & flags) == flags; }
  // For the bits without their own setter (Focusable, InputCapable, HoverFollowsPress, Selected,
  // Painted, the paint passes and shapes, RepaintParent): sets or clears them and requests a repaint when
  // anything changed.
  void setFlag(uint32_t flag, bool on);
  void setVisible(bool visible);
  bool isVisible() const { return hasFlags(WidgetFlag::Visible); }
  void setEnabled(bool enabled);
  bool isEffectivelyEnabled() const { return hasFlags(WidgetFlag::Enabled | WidgetFlag::EffectivelyEnabled); }
  void setHoverRepaint(bool on);
  void setAttribute(InternedName name, std::string text);
  void setAttribute(std::string_view name, std::string text) { setAttribute(InternedName(name), std::move(text)); }
  const std::string* getAttribute(InternedName name) const;
  void setStyleClass(std::string_view name);
  // Marks the style of this widget and its subtree for re-application.
  void markStyleStale();

  // ---- Geometry.
  void setPosition(int32_t x, int32_t y);
  Facet::Point getPosition() const { return m_position; }
  void setExplicitPosition(bool on) { setFlag(WidgetFlag::ExplicitPosition, on); }
  bool isExplicitlyPositioned() const { return hasFlags(WidgetFlag::ExplicitPosition); }
  void setFreeFloating(bool on);
  bool isFreeFloating() const { return m_freeFloating; }
  // Clamps to the limits (a maximum of 0 or less is none; a maximum below the minimum wins).
  void setSize(int32_t width, int32_t height);
  int32_t getWidth() const { return m_size.width; }
  int32_t getHeight() const { return m_size.height; }
  Facet::Size getSize() const { return m_size; }
  void setMinimumSize(int32_t width, int32_t height);
  void setMaximumSize(int32_t width, int32_t height);
  Facet::Size getMinimumSize() const { return {m_minWidth, m_minHeight}; }
  Facet::Size getMaximumSize() const { return {m_maxWidth, m_maxHeight}; }
  void setMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
  const tMargins& getMargins() const { return m_margins; }
  const tMargins& getOuterMargins() const { return m_outerMargins; }
  void setChildOffset(int32_t x, int32_t y);
  Facet::Point getChildOffset() const { return m_childOffset; }
  void setZIndex(int32_t z);
  // Absolute origin, rectangle and visible rectangle in pane coordinates (as of the last update).
  Facet::Point getOrigin() const { return m_origin; }
  Facet::Rect getRect() const { return Facet::Rect::fromSize(m_origin.x, m_origin.y, m_size.width, m_size.height); }
  const Facet::Rect& getVisibleRect() const { return m_visibleRect; }
  // The rectangle less the inner margins, in widget coordinates; empty when nothing is left.
  Facet::Rect getContentRect() const;
  void setHitTestShape(HitTestShape shape) { m_hitTestShape = std::move(shape); }
  // Children sorted by z-index (insertion order among equals).
  const std::vector<Widget*>& getChildrenInPaintOrder();

  // ---- Requests.
  // Fires onTimer after `ticks` window ticks; 0 or less disarms.
  void setTimer(int32_t ticks);
  // May be called from any thread.
  void requestRepaint(uint32_t bits = 0);
  // With RepaintParent: a layout of this widget and a repaint; otherwise the rectangle is
  // recomputed against the parent and both are repainted.
  void invalidate();
  void setFrameTicks(bool on);
  // How many widgets below this one take part in per-frame ticks.
  int32_t getFrameTickDescendants() const { return m_tickCount; }
  // The pending layout flag, taken by the update pass.

  // The paint values resolved at the last style application. Other style values are read with
  // the getters of trellis/style/StyleGetters.h, the widget as the element.
  const StylePaintTable& getPaintTable() const { return m_paintTable; }

protected:
  // For kinds that keep their own layout state (Bar).
  void setLayoutPending() { m_layoutPending = true; }
  // Asks the parent to lay out its children again.
  void requestParentLayout();
  // Pane update bit, so the next update pass runs.
  void requestUpdate();
  // Where the first rule that gives the widget this property comes from, as "name:line"; false
  // when no rule of the widget's sheet sets it.
  bool findStyleRuleSource(std::string_view name, std::string& source) const;

private:
  friend class Pane;

  void setPaneOfSubtree(Pane* pane);
  void leavePane();
  void addTickCount(int32_t delta);
  int32_t subtreeTickCount() const;
  void recomputeEffectiveVisibility();
  void recomputeEffectiveEnabled();
  void setSizeChecked(int32_t width, int32_t height);
  void discardStyleCaches();
  void discardSubtreeStyleCaches();
  // The rectangle of this child in the parent's widget coordinates.
  Facet::Rect rectInParent() const;
  // The clip the children are updated with: the visible rectangle met with the content area.
  Facet::Rect childClip() const;
  // Update pass (the pane drives these).
  void updateWidget(Pane& pane, const Facet::Rect& clip, bool trackRepaint);
  void attach(Pane& pane);
  void detach(Pane& pane);
  void computeRectangle(const Facet::Rect& clip, bool trackRepaint);
  void collectRepaint(Facet::Region& region);
  void clearRepaintRequests();

  InternedName m_id;
  Widget* m_parent = nullptr;
  std::vector<Ptr> m_children;
  Pane* m_pane = nullptr;
  Facet::Point m_position;
  Facet::Point m_childOffset;
  Facet::Point m_origin;
  int32_t m_zIndex = 0;
  std::vector<Widget*> m_paintOrder;
  Facet::Size m_size;
  int32_t m_minWidth = 0;
  int32_t m_minHeight = 0;
  int32_t m_maxWidth = 0;
  int32_t m_maxHeight = 0;
  tMargins m_margins;
  tMargins m_outerMargins;
  Facet::Rect m_visibleRect;
  InternedName m_styleClass;
  std::map<InternedName, std::string> m_attributes;
  int32_t m_pendingTimerTicks = 0;
  uint32_t m_flags = WidgetFlag::Initial;
  std::atomic<uint32_t> m_repaintRequest{0};
  bool m_freeFloating = false;
  bool m_layoutPending = false;
  Facet::Region m_dirty; // widget coordinates
  Facet::Region m_shape; // pane coordinates
  HitTestShape m_hitTestShape;
  int32_t m_tickCount = 0; // descendants that take part in per-frame ticks
  StylePaintTable m_paintTable;
};

} // namespace Kelo::Trellis
