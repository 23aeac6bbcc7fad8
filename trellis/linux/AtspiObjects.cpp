/*
 * Answers AT-SPI method calls on the accessibility bus for the application object (id 0) and for
 * the nodes of every top level. handle treats the cache path first. Otherwise it turns the object
 * path into an id, builds a tObject snapshot with find and routes on the interface name, with
 * Component, Action and Text answered in AtspiObjectInterfaces.cpp. Each answerer returns 1 once a
 * reply is sent, 0 for a member it does not know so handle can pass that on, or a negative sd-bus
 * error. Get and GetAll share appendProperty, and the peers record supplies the bus names and the
 * registry's application id that replies quote and Set writes.
 */
#include "trellis/linux/AtspiObjects.h"

#include "trellis/accessibility/AccessibleApplication.h"
#include "trellis/linux/AtspiText.h"
#include "trellis/linux/AtspiWire.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace Kelo::Trellis::DETAIL {

namespace {
// Calls are matched against these names, and interfacesOf publishes the same names, so changing
// one here changes both what is advertised and what is answered.
constexpr std::string_view kAccessible = "org.a11y.atspi.Accessible";
constexpr std::string_view kApplication = "org.a11y.atspi.Application";
constexpr std::string_view kComponent = "org.a11y.atspi.Component";
constexpr std::string_view kAction = "org.a11y.atspi.Action";
constexpr std::string_view kText = "org.a11y.atspi.Text";
constexpr std::string_view kValue = "org.a11y.atspi.Value";
constexpr std::string_view kProperties = "org.freedesktop.DBus.Properties";
constexpr std::string_view kIntrospectable = "org.freedesktop.DBus.Introspectable";

// Sent as the toolkit attribute of every object and as the application's ToolkitName property.
constexpr const char* kToolkitName = "Trellis";
constexpr const char* kAtspiVersion = "2.1";

// The language texts are in, as the environment names it.
std::string locale()
{
  // The first variable with a non-empty value wins, in the order LC_ALL, LC_MESSAGES, LANG.
  // LANG=de_DE.UTF-8 with the others unset gives de_DE.UTF-8; none set gives C.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(name); value && *value)
      return value;
  return "C";
}

// sd-bus getters return null for header fields a message lacks; mapping null to an empty view lets
// the comparisons below run without null checks.
std::string_view orEmpty(const char* value)
{
  return value ? std::string_view(value) : std::string_view();
}

int replyString(sd_bus_message* call, const std::string& value)
{
  return sd_bus_reply_method_return(call, "s", value.c_str());
}
} // namespace

// Id 0 is the application: its children are the top levels' root ids in topLevels order, and it
// has no node or top level. Any other id is looked up through the top level that owns it. The
// result is false when no top level claims the id or that top level no longer holds the node.
// Fields are appended in place, so callers pass a fresh tObject.
bool AtspiObjects::find(uint32_t id, tObject& object) const
{
  object.id = id;
  if (id == 0) {
    object.role = eAccessibleRole::eApplication;
    object.name = m_application.name();
    for (const auto& topLevel : m_application.topLevels())
      object.children.push_back(topLevel->topId());
    return true;
  }
  object.topLevel = m_application.topLevelOf(id);
  object.node = object.topLevel ? object.topLevel->node(id) : nullptr;
  if (!object.node)
    return false;
  object.role = object.node->role;
  object.name = object.node->name;
  object.children = object.node->children;
  return true;
}

// Every object gets Accessible. The application adds only Application. A node always adds
// Component, and adds Action, Text and Value only when it has actions, text or a value. introspect
// publishes this same list.
std::vector<std::string> AtspiObjects::interfacesOf(const tObject& object) const
{
  std::vector<std::string> interfaces{std::string(kAccessible)};
  if (!object.node) {
    interfaces.emplace_back(kApplication);
    return interfaces;
  }
  interfaces.emplace_back(kComponent);
  if (!object.node->actions.empty())
    interfaces.emplace_back(kAction);
  if (object.node->hasText)
    interfaces.emplace_back(kText);
  if (object.node->value)
    interfaces.emplace_back(kValue);
  return interfaces;
}

// References always carry our own unique name with the path for the id, so id 0 refers to the
// application object.
int AtspiObjects::appendReference(sd_bus_message* message, uint32_t id) const
{
  return appendAtspiReference(message, m_peers.self, atspiPath(id));
}

// The application's parent is whatever the registry gave; while no name is recorded it is the null
// reference. A node's parent id is referenced directly, so a top-level root (parent 0) points at
// the application.
int AtspiObjects::appendParent(sd_bus_message* message, const tObject& object) const
{
  if (!object.node) {
    if (m_peers.parentName.empty())
      return appendAtspiReference(message, "", kAtspiNullPath);
    return appendAtspiReference(message, m_peers.parentName, m_peers.parentPath);
  }
  return appendReference(message, object.node->parent);
}

// Gives -1 for the application and for a node whose parent cannot be found or no longer lists it.
// Otherwise it gives the position in the parent's children: the third child gives 2.
int32_t AtspiObjects::indexInParent(const tObject& object) const
{
  if (!object.node)
    return -1;
  tObject parent;
  if (!find(object.node->parent, parent))
    return -1;
  const auto it = std::find(parent.children.begin(), parent.children.end(), object.id);
  return it == parent.children.end() ? -1 : int32_t(it - parent.children.begin());
}

int AtspiObjects::handle(sd_bus_message* call)
{
  // Signals and replies are not ours to answer.
  if (sd_bus_message_is_method_call(call, nullptr, nullptr) <= 0)
    return 0;
  // Clients ask the cache for everything at once first; objects here are read one by one, as
  // they change with every view.
  if (orEmpty(sd_bus_message_get_path(call)) == kAtspiCachePath) {
    if (orEmpty(sd_bus_message_get_member(call)) != "GetItems")
      return 0;
    return sd_bus_reply_method_return(call, "a((so)(so)(so)iiassusau)", 0);
  }
  // A path that does not parse as one of ours, or an id that no longer resolves, is left
  // unanswered for the bus to report.
  const std::optional<uint32_t> id = atspiIdOfPath(orEmpty(sd_bus_message_get_path(call)));
  tObject object;
  if (!id || !find(*id, object))
    return 0;
  const std::string_view interface = orEmpty(sd_bus_message_get_interface(call));
  const std::string_view member = orEmpty(sd_bus_message_get_member(call));
  if (interface == kAccessible)
    return accessible(call, object, member);
  // Application, Properties and Introspectable are served before the node check because the
  // application object has no node; the interfaces after it need one.
  if (interface == kApplication && !object.node)
    return application(call, member);
  if (interface == kProperties)
    return properties(call, object, member);
  if (interface == kIntrospectable && member == "Introspect")
    return introspect(call, object);
  if (!object.node)
    return 0;
  if (interface == kComponent)
    return component(call, object, member);
  // Action and Text are answered only for nodes that advertise them in interfacesOf. No Value
  // methods are routed; its data is reachable only through Properties.
  if (interface == kAction && !object.node->actions.empty())
    return action(call, object, member);
  if (interface == kText && object.node->hasText)
    return textInterface(call, object, member);
  return 0;
}

// Simple members reply at once. The others build `reply`, and the shared tail sends and frees it,
// so each branch must leave result negative on failure.
int AtspiObjects::accessible(sd_bus_message* call, const tObject& object, std::string_view member)
{
  sd_bus_message* reply = nullptr;
  int result = 0;
  if (member == "GetRole")
    return sd_bus_reply_method_return(call, "u", atspiRole(object.role));
  if (member == "GetRoleName" || member == "GetLocalizedRoleName")
    return sd_bus_reply_method_return(call, "s", atspiRoleName(object.role));
  if (member == "GetIndexInParent")
    return sd_bus_reply_method_return(call, "i", indexInParent(object));
  if (member == "GetChildAtIndex") {
    int32_t index = 0;
    if ((result = sd_bus_message_read(call, "i", &index)) < 0)
      return result;
    if ((result = sd_bus_message_new_method_return(call, &reply)) >= 0) {
      // An index out of range, negative ones included, yields the null reference rather than an
      // error.
      if (index >= 0 && size_t(index) < object.children.size())
        result = appendReference(reply, object.children[size_t(index)]);
      else
        result = appendAtspiReference(reply, "", kAtspiNullPath);
    }
  } else if (member == "GetChildren") {
    if ((result = sd_bus_message_new_method_return(call, &reply)) >= 0)
      result = sd_bus_message_open_container(reply, 'a', "(so)");
    for (const uint32_t child : object.children)
      if (result >= 0)
        result = appendReference(reply, child);
    if (result >= 0)
      result = sd_bus_message_close_container(reply);
  } else if (member == "GetApplication") {
    if ((result = sd_bus_message_new_method_return(call, &reply)) >= 0)
      result = appendReference(reply, 0);
  } else if (member == "GetState") {
    // The state set is two 32-bit words; the application object, having no node, reports every
    // state clear.
    uint32_t words[2] = {0, 0};
    if (object.node)
      atspiStateWords(object.node->states, words);
    if ((result = sd_bus_message_new_method_return(call, &reply)) >= 0)
      result = sd_bus_message_append(reply, "au", 2, words[0], words[1]);
  } else if (member == "GetRelationSet") {
    // No object labels or describes another: every label names itself.
    if ((result = sd_bus_message_new_method_return(call, &reply)) >= 0)
      result = sd_bus_message_append(reply, "a(ua(so))", 0);
  } else if (member == "GetAttributes") {
    // toolkit is always present, and id only for nodes with a widget id. live and container-live
    // are added only when liveness is not off, so a polite region gives live=polite and
    // container-live=polite.
    std::vector<std::pair<std::string, std::string>> attributes{{"toolkit", kToolkitName}};
    if (object.node && !object.node->widgetId.empty())
      attributes.emplace_back("id", object.node->widgetId);
    if (object.node && object.node->liveness != eAccessibleLiveness::eOff) {
      const char* live = object.node->liveness == eAccessibleLiveness::ePolite ? "polite" : "assertive";
      attributes.emplace_back("live", live);
      attributes.emplace_back("container-live", live);
    }
    if ((result = sd_bus_message_new_method_return(call, &reply)) >= 0)
      result = sd_bus_message_open_container(reply, 'a', "{ss}");
    for (const auto& [key, value] : attributes)
      if (result >= 0)
        result = sd_bus_message_append(reply, "{ss}", key.c_str(), value.c_str());
    if (result >= 0)
      result = sd_bus_message_close_container(reply);
  } else if (member == "GetInterfaces") {
    const std::vector<std::string> interfaces = interfacesOf(object);
    if ((result = sd_bus_message_new_method_return(call, &reply)) >= 0)
      result = sd_bus_message_open_container(reply, 'a', "s");
    for (const std::string& interface : interfaces)
      if (result >= 0)
        result = sd_bus_message_append(reply, "s", interface.c_str());
    if (result >= 0)
      result = sd_bus_message_close_container(reply);
  } else {
    return 0;
  }
  if (result >= 0)
    result = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return result < 0 ? result : 1;
}

// handle reaches this only for the application object; any other member returns 0.
int AtspiObjects::application(sd_bus_message* call, std::string_view member)
{
  if (member == "GetLocale")
    return replyString(call, locale());
  // Older clients announce their listeners here as well; the registry tells us of them anyway.
  if (member == "RegisterEventListener" || member == "DeregisterEventListener")
    return sd_bus_reply_method_return(call, "");
  return 0;
}

// Each property is a variant of fixed type, and unknown names return 0 so callers can tell a
// missing property from a write error. Application properties exist only on the application
// object. Action, Text and Value properties exist only on nodes that have them.
int AtspiObjects::appendProperty(sd_bus_message* message, const tObject& object, std::string_view interface,
                                 std::string_view name) const
{
  const auto string = [message](const std::string& value) {
    return sd_bus_message_append(message, "v", "s", value.c_str());
  };
  if (interface == kAccessible) {
    if (name == "Name")
      return string(object.name);
    if (name == "Description")
      return string(object.node ? object.node->description : std::string());
    if (name == "Locale")
      return string(locale());
    if (name == "AccessibleId")
      return string(object.node ? object.node->widgetId : std::string());
    if (name == "HelpText")
      return string({});
    if (name == "ChildCount")
      return sd_bus_message_append(message, "v", "i", int32_t(object.children.size()));
    // Parent is a (so) reference inside the variant, so the variant container is opened and closed
    // around appendParent.
    if (name == "Parent") {
      int result = sd_bus_message_open_container(message, 'v', "(so)");
      if (result >= 0)
        result = appendParent(message, object);
      return result < 0 ? result : sd_bus_message_close_container(message);
    }
    return 0;
  }
  if (interface == kApplication && !object.node) {
    if (name == "ToolkitName")
      return string(kToolkitName);
    if (name == "Version")
      return string(KELO_TOOLKIT_VERSION);
    if (name == "AtspiVersion")
      return string(kAtspiVersion);
    if (name == "Id")
      return sd_bus_message_append(message, "v", "i", m_peers.applicationId);
    return 0;
  }
  if (!object.node)
    return 0;
  if (interface == kAction && name == "NActions")
    return sd_bus_message_append(message, "v", "i", int32_t(object.node->actions.size()));
  if (interface == kText && object.node->hasText) {
    if (name == "CharacterCount")
      return sd_bus_message_append(message, "v", "i", int32_t(characterCount(object.node->text)));
    // There is no caret, so the offset is always 0.
    if (name == "CaretOffset")
      return sd_bus_message_append(message, "v", "i", int32_t(0));
    return 0;
  }
  if (interface == kValue && object.node->value) {
    const tAccessibleValue& value = *object.node->value;
    if (name == "MinimumValue")
      return sd_bus_message_append(message, "v", "d", value.minimum);
    if (name == "MaximumValue")
      return sd_bus_message_append(message, "v", "d", value.maximum);
    if (name == "MinimumIncrement")
      return sd_bus_message_append(message, "v", "d", value.step);
    if (name == "CurrentValue")
      return sd_bus_message_append(message, "v", "d", value.current);
    if (name == "Text")
      return string(object.node->valueText);
  }
  return 0;
}

// Get replies with one variant. GetAll walks the name table for the single interface requested.
// Set accepts only the application's Id. Other members return 0.
int AtspiObjects::properties(sd_bus_message* call, const tObject& object, std::string_view member)
{
  const char* interface = nullptr;
  const char* name = nullptr;
  sd_bus_message* reply = nullptr;
  int result = 0;
  if (member == "Get") {
    if ((result = sd_bus_message_read(call, "ss", &interface, &name)) < 0)
      return result;
    if ((result = sd_bus_message_new_method_return(call, &reply)) >= 0)
      result = appendProperty(reply, object, orEmpty(interface), orEmpty(name));
    // A result of 0 means appendProperty knew no such property, so the half-built reply is dropped
    // and an UnknownProperty error is sent instead.
    if (result == 0) {
      sd_bus_message_unref(reply);
      return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_UNKNOWN_PROPERTY, "No property %s.%s", interface, name);
    }
  } else if (member == "GetAll") {
    if ((result = sd_bus_message_read(call, "s", &interface)) < 0)
      return result;
    // Lists each interface's properties in reply order; an interface missing from the table yields
    // an empty dictionary.
    static const std::vector<std::pair<std::string_view, std::vector<const char*>>> kNames = {
        {kAccessible, {"Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId", "HelpText"}},
        {kApplication, {"ToolkitName", "Version", "AtspiVersion", "Id"}},
        {kAction, {"NActions"}},
        {kText, {"CharacterCount", "CaretOffset"}},
        {kValue, {"MinimumValue", "MaximumValue", "MinimumIncrement", "CurrentValue", "Text"}},
    };
    if ((result = sd_bus_message_new_method_return(call, &reply)) >= 0)
      result = sd_bus_message_open_container(reply, 'a', "{sv}");
    for (const auto& [owner, names] : kNames) {
      if (owner != orEmpty(interface))
        continue;
      for (const char* property : names) {
        if (result < 0)
          break;
        // Each entry is a {sv} dict entry: the name, then the variant that appendProperty writes.
        if ((result = sd_bus_message_open_container(reply, 'e', "sv")) >= 0 &&
            (result = sd_bus_message_append(reply, "s", property)) >= 0)
          result = appendProperty(reply, object, owner, property);
        // A property this object lacks (a value without a value) is left out.
        if (result == 0) {
          sd_bus_message_unref(reply);
          return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_UNKNOWN_INTERFACE, "No interface %s", interface);
        }
        if (result >= 0)
          result = sd_bus_message_close_container(reply);
      }
    }
    if (result >= 0)
      result = sd_bus_message_close_container(reply);
  } else if (member == "Set") {
    if ((result = sd_bus_message_read(call, "ss", &interface, &name)) < 0)
      return result;
    // The registry numbers the applications it knows; nothing else can be changed from outside.
    if (!object.node && orEmpty(interface) == kApplication && orEmpty(name) == "Id") {
      // The registry's number is stored in the shared peers record, so later reads of the Id
      // property return it.
      if ((result = sd_bus_message_read(call, "v", "i", &m_peers.applicationId)) < 0)
        return result;
      return sd_bus_reply_method_return(call, "");
    }
    // Every other property, on any object, is refused as read-only.
    return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_PROPERTY_READ_ONLY, "%s.%s cannot be set", interface, name);
  } else {
    return 0;
  }
  if (result >= 0)
    result = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return result < 0 ? result : 1;
}

// Declares interface names only, without methods or properties: those from interfacesOf, plus
// Properties.
int AtspiObjects::introspect(sd_bus_message* call, const tObject& object)
{
  std::string xml = "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
                    "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n";
  for (const std::string& interface : interfacesOf(object))
    xml += "  <interface name=\"" + interface + "\"/>\n";
  xml += "  <interface name=\"org.freedesktop.DBus.Properties\"/>\n</node>\n";
  return replyString(call, xml);
}

} // namespace Kelo::Trellis::DETAIL
