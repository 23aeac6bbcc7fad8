// The interfaces of objects other than the application: Component (where an object is), Action
// (what it does) and Text (what it reads).
#include "trellis/accessibility/AccessibleApplication.h"
#include "trellis/linux/AtspiObjects.h"
#include "trellis/linux/AtspiText.h"
#include "trellis/linux/AtspiWire.h"

#include <systemd/sd-bus.h>

namespace Kelo::Trellis::DETAIL {

namespace {
// AT-SPI's coordinate types and component layers.
constexpr uint32_t kScreenCoordinates = 0;
// Type 1 is relative to the top level, in which node rectangles are already kept, so extents
// returns them unchanged. Any other type but 0 is taken as relative to the parent object.
constexpr uint32_t kWindowCoordinates = 1;
// GetLayer reports the window layer for an object whose parent id is 0 and the widget layer for
// every other object.
constexpr uint32_t kLayerWidget = 3;
constexpr uint32_t kLayerWindow = 7;

// Half-open test: the left and top edges are inside, the right and bottom edges are not. For a
// rectangle from x 10 to 20, x=19 is inside and x=20 is not, so a point on the shared edge of two
// adjacent children hits only one of them.
bool contains(const Facet::Rect& rect, int32_t x, int32_t y)
{
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// Replies with AT-SPI's (x, y, width, height) struct, turning the left/top/right/bottom form that
// Facet::Rect is built from into origin and size.
int replyRect(sd_bus_message* call, const Facet::Rect& rect)
{
  return sd_bus_reply_method_return(call, "(iiii)", rect.left, rect.top, rect.width(), rect.height());
}
} // namespace

// Screen coordinates map both corners through the top level's toScreen. A top-level object (parent
// 0) has no parent object to be relative to, so any type but window gives it screen coordinates.
// Window coordinates are the node's own rectangle. Otherwise the rectangle is shifted by the
// parent's top-left: a rect at (30,40) inside a parent at (10,10) becomes (20,30).
Facet::Rect AtspiObjects::extents(const tObject& object, uint32_t coordinateType) const
{
  const Facet::Rect rect = object.node->rect;
  const bool topLevel = object.node->parent == 0;
  if (coordinateType == kScreenCoordinates || (topLevel && coordinateType != kWindowCoordinates)) {
    const Facet::Point topLeft = object.topLevel->toScreen({rect.left, rect.top});
    const Facet::Point bottomRight = object.topLevel->toScreen({rect.right, rect.bottom});
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  }
  if (coordinateType == kWindowCoordinates)
    return rect;
  // A parent that the top level no longer holds leaves the rectangle in window coordinates instead
  // of failing the call.
  const tAccessibleNode* parent = object.topLevel->node(object.node->parent);
  return parent ? rect.translated(-parent->rect.left, -parent->rect.top) : rect;
}

// Members not listed here return 0, which handle passes on so that the bus reports the method as
// unknown.
int AtspiObjects::component(sd_bus_message* call, const tObject& object, std::string_view member)
{
  int result = 0;
  // GetExtents and GetPosition read the same coordinate-type argument and share one extents
  // computation; GetPosition drops the size.
  if (member == "GetExtents" || member == "GetPosition") {
    uint32_t coordinateType = 0;
    if ((result = sd_bus_message_read(call, "u", &coordinateType)) < 0)
      return result;
    const Facet::Rect rect = extents(object, coordinateType);
    if (member == "GetPosition")
      return sd_bus_reply_method_return(call, "ii", rect.left, rect.top);
    return replyRect(call, rect);
  }
  // Size does not depend on coordinate type, so it is read straight from the node rectangle.
  if (member == "GetSize")
    return sd_bus_reply_method_return(call, "ii", object.node->rect.width(), object.node->rect.height());
  if (member == "Contains" || member == "GetAccessibleAtPoint") {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t coordinateType = 0;
    if ((result = sd_bus_message_read(call, "iiu", &x, &y, &coordinateType)) < 0)
      return result;
    if (member == "Contains")
      return sd_bus_reply_method_return(call, "b", int(contains(extents(object, coordinateType), x, y)));
    // The deepest object under the point, children painted later first.
    uint32_t found = 0;
    // Walks down one level at a time. At each level children are tried from last to first, and the
    // first whose extents contain the point becomes the new current object. The walk stops when no
    // child contains the point or the current object has no children. A point inside a button
    // inside a panel yields the button's id. A point inside only the object itself leaves found at
    // 0, and a null reference is returned.
    for (tObject current = object; !current.children.empty();) {
      bool deeper = false;
      for (auto child = current.children.rbegin(); child != current.children.rend() && !deeper; ++child) {
        tObject candidate;
        // Children that find no longer resolves are skipped rather than ending the search.
        if (find(*child, candidate) && contains(extents(candidate, coordinateType), x, y)) {
          found = candidate.id;
          current = candidate;
          deeper = true;
        }
      }
      if (!deeper)
        break;
    }
    // Built by hand because an object reference is a (so) struct written by appendAtspiReference;
    // an empty name with kAtspiNullPath stands for no object.
    sd_bus_message* reply = nullptr;
    if ((result = sd_bus_message_new_method_return(call, &reply)) >= 0)
      result = found != 0 ? appendAtspiReference(reply, m_peers.self, atspiPath(found))
                          : appendAtspiReference(reply, "", kAtspiNullPath);
    if (result >= 0)
      result = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    // Errors from building or sending the reply stay negative; success is reported as 1, as handle
    // promises.
    return result < 0 ? result : 1;
  }
  if (member == "GetLayer")
    return sd_bus_reply_method_return(call, "u", object.node->parent == 0 ? kLayerWindow : kLayerWidget);
  if (member == "GetMDIZOrder")
    return sd_bus_reply_method_return(call, "n", int16_t(-1));
  if (member == "GetAlpha")
    return sd_bus_reply_method_return(call, "d", 1.0);
  // Delegates to the top level; the boolean reply carries whether it took the focus.
  if (member == "GrabFocus")
    return sd_bus_reply_method_return(call, "b", int(object.topLevel->grabFocus(object.id)));
  // The window keeps its place and size, and nothing scrolls.
  if (member == "SetExtents" || member == "SetPosition" || member == "SetSize" || member == "ScrollTo" ||
      member == "ScrollToPoint")
    return sd_bus_reply_method_return(call, "b", 0);
  return 0;
}

int AtspiObjects::action(sd_bus_message* call, const tObject& object, std::string_view member)
{
  // GetActions lists each name, with an empty description and key binding, in the node's order, so
  // these positions are the indices that DoAction and GetName take.
  const std::vector<std::string>& actions = object.node->actions;
  int result = 0;
  if (member == "GetActions") {
    sd_bus_message* reply = nullptr;
    if ((result = sd_bus_message_new_method_return(call, &reply)) >= 0)
      result = sd_bus_message_open_container(reply, 'a', "(sss)");
    for (const std::string& name : actions)
      if (result >= 0)
        result = sd_bus_message_append(reply, "(sss)", name.c_str(), "", "");
    if (result >= 0)
      result = sd_bus_message_close_container(reply);
    if (result >= 0)
      result = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return result < 0 ? result : 1;
  }
  // Only the index-taking members pass this guard; any other member returns 0 before the argument
  // is read.
  int32_t index = 0;
  if (member != "GetName" && member != "GetLocalizedName" && member != "GetDescription" && member != "GetKeyBinding" &&
      member != "DoAction")
    return 0;
  if ((result = sd_bus_message_read(call, "i", &index)) < 0)
    return result;
  // An index outside 0..size-1, negative ones included, is not an error. Names come back empty,
  // and DoAction replies false without calling performAction.
  const bool known = index >= 0 && size_t(index) < actions.size();
  if (member == "DoAction")
    return sd_bus_reply_method_return(call, "b",
                                      int(known && object.topLevel->performAction(object.id, size_t(index))));
  // Descriptions and key bindings are always empty; only the two name members return the action's
  // name.
  const std::string name = known && (member == "GetName" || member == "GetLocalizedName") ? actions[size_t(index)] : "";
  return sd_bus_reply_method_return(call, "s", name.c_str());
}

// count is what characterCount gives for the node's text; it ends the single attribute run
// reported below.
int AtspiObjects::textInterface(sd_bus_message* call, const tObject& object, std::string_view member)
{
  const std::string& value = object.node->text;
  const int32_t count = characterCount(value);
  int result = 0;
  if (member == "GetText") {
    int32_t start = 0;
    int32_t end = 0;
    if ((result = sd_bus_message_read(call, "ii", &start, &end)) < 0)
      return result;
    return sd_bus_reply_method_return(call, "s", characterRange(value, start, end).c_str());
  }
  if (member == "GetTextAtOffset" || member == "GetTextBeforeOffset" || member == "GetTextAfterOffset" ||
      member == "GetStringAtOffset") {
    int32_t offset = 0;
    uint32_t kind = 0;
    if ((result = sd_bus_message_read(call, "iu", &offset, &kind)) < 0)
      return result;
    // Both the member name and the boundary kind go to textAroundOffset; the reply carries the
    // text and its start and end offsets.
    const std::optional<tTextAnswer> answer = textAroundOffset(value, member, offset, kind);
    return sd_bus_reply_method_return(call, "sii", answer->text.c_str(), answer->range.start, answer->range.end);
  }
  if (member == "GetCharacterAtOffset") {
    int32_t offset = 0;
    if ((result = sd_bus_message_read(call, "i", &offset)) < 0)
      return result;
    return sd_bus_reply_method_return(call, "i", int32_t(characterAt(value, offset)));
  }
  // Labels carry no text attributes and no selection, and have no caret to move.
  if (member == "GetNSelections")
    return sd_bus_reply_method_return(call, "i", 0);
  if (member == "GetSelection")
    return sd_bus_reply_method_return(call, "ii", 0, 0);
  if (member == "AddSelection" || member == "RemoveSelection" || member == "SetSelection" ||
      member == "SetCaretOffset" || member == "ScrollSubstringTo" || member == "ScrollSubstringToPoint")
    return sd_bus_reply_method_return(call, "b", 0);
  if (member == "GetDefaultAttributes" || member == "GetDefaultAttributeSet")
    return sd_bus_reply_method_return(call, "a{ss}", 0);
  // With no attributes the whole text is one run from 0 to count, whatever offset was asked.
  if (member == "GetAttributes" || member == "GetAttributeRun")
    return sd_bus_reply_method_return(call, "a{ss}ii", 0, 0, count);
  if (member == "GetAttributeValue")
    return sd_bus_reply_method_return(call, "s", "");
  // -1 tells the client that no character lies at the point, since where single characters lie is
  // not known here.
  if (member == "GetOffsetAtPoint")
    return sd_bus_reply_method_return(call, "i", -1);
  if (member == "GetBoundedRanges")
    return sd_bus_reply_method_return(call, "a(iisv)", 0);
  // Where single characters lie is the font's business; the label's rectangle holds them all.
  if (member == "GetCharacterExtents" || member == "GetRangeExtents") {
    int32_t first = 0;
    int32_t second = 0;
    uint32_t coordinateType = 0;
    result = member == "GetCharacterExtents" ? sd_bus_message_read(call, "iu", &first, &coordinateType)
                                             : sd_bus_message_read(call, "iiu", &first, &second, &coordinateType);
    if (result < 0)
      return result;
    const Facet::Rect rect = extents(object, coordinateType);
    return sd_bus_reply_method_return(call, "iiii", rect.left, rect.top, rect.width(), rect.height());
  }
  return 0;
}

} // namespace Kelo::Trellis::DETAIL
