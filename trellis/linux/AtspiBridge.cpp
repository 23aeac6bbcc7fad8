/*
 * Exposes the accessible application over AT-SPI through sd-bus, driven by the event loop. The
 * constructor asks the session bus for the accessibility bus's address. onAddress then connects to
 * that bus, and serve calls embedWhenReady until the connection is ready. onEmbedded sets
 * m_embedded, and the event senders do nothing until then. Listener patterns from the registry
 * decide which events are sent at all. Any failure is traced, and the bridge simply stays silent.
 */
#include "trellis/linux/AtspiBridge.h"

#include "trellis/accessibility/AccessibleApplication.h"
#include "trellis/linux/AtspiText.h"
#include "trellis/linux/AtspiWire.h"

#include "orbis/Diagnostics.h"
#include "orbis/EventSources.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstring>

namespace Kelo::Trellis {

std::unique_ptr<IAccessibilityBridge> createAccessibilityBridge(AccessibleApplication& application)
{
  return std::make_unique<DETAIL::AtspiBridge>(application);
}

} // namespace Kelo::Trellis

namespace Kelo::Trellis::DETAIL {

namespace {
constexpr const char* kTraceTag = "+Kelo.Accessibility";
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";
// Calls in a row before the loop gets its turn back.
constexpr int kCallsPerTurn = 64;

std::string errorText(const sd_bus_error* error, int result)
{
  if (error && error->message)
    return error->message;
  // sd-bus results are negative errno values, but strerror takes the positive one. Callers pass
  // EINVAL when there is no error object.
  return std::strerror(result < 0 ? -result : result);
}

std::string_view text(const char* value)
{
  // Turns a null pointer into an empty view, because a string_view cannot be built from null.
  return value ? std::string_view(value) : std::string_view();
}
} // namespace

AtspiBridge::AtspiBridge(AccessibleApplication& application)
    : m_application(application), m_objects(application, m_peers)
{
  int result = sd_bus_open_user(&m_session);
  if (result < 0) {
    // With no buses the destructor's closes find nothing to release.
    m_session = nullptr;
    giveUp(std::string("no session bus: ") + std::strerror(-result));
    return;
  }
  // The call is asynchronous; onAddress receives the reply once serve processes the session bus.
  result = sd_bus_call_method_async(m_session, nullptr, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                    onAddress, this, "");
  if (result < 0) {
    // m_sessionSource is still 0 here, so this only releases the bus.
    close(m_session, m_sessionSource);
    giveUp(std::string("cannot ask for the accessibility bus: ") + std::strerror(-result));
    return;
  }
  m_sessionSource = Orbis::addEventSource(sd_bus_get_fd(m_session), "accessibility: session bus",
                                          [this] { serve(m_session, m_sessionSource); });
}

AtspiBridge::~AtspiBridge()
{
  close(m_session, m_sessionSource);
  close(m_bus, m_busSource);
}

void AtspiBridge::giveUp(const std::string& why)
{
  Orbis::trace(kTraceTag, "no screen reader support: " + why);
}

void AtspiBridge::close(sd_bus*& bus, int& source)
{
  if (source != 0)
    Orbis::removeEventSource(source);
  source = 0;
  // Closing never flushes: a stuck peer must not hold up the program.
  if (bus)
    bus = sd_bus_close_unref(bus);
  // The address of the reference tells which bus this is. Losing the accessibility bus ends
  // embedding, so no more events are sent.
  if (&bus == &m_bus)
    m_embedded = false;
}

void AtspiBridge::serve(sd_bus*& bus, int& source)
{
  // The loop ends when the bus was closed, after kCallsPerTurn messages, or when sd_bus_process
  // reports nothing more to do (0).
  for (int handled = 0; bus && handled < kCallsPerTurn; ++handled) {
    const int result = sd_bus_process(bus, nullptr);
    // An error closes only this bus; the other keeps its source.
    if (result < 0) {
      giveUp(std::string(&bus == &m_bus ? "the accessibility bus" : "the session bus") +
             " went away: " + std::strerror(-result));
      close(bus, source);
      return;
    }
    if (result == 0)
      break;
  }
  // The session bus served its one purpose once the accessibility bus is known or unknown.
  if (&bus == &m_session && (m_bus || m_embedAsked))
    close(m_session, m_sessionSource);
  if (&bus == &m_bus)
    embedWhenReady();
}

int AtspiBridge::onAddress(sd_bus_message* reply, void* self, sd_bus_error* /*error*/)
{
  auto& bridge = *static_cast<AtspiBridge*>(self);
  const sd_bus_error* error = sd_bus_message_get_error(reply);
  const char* address = nullptr;
  // A reply error, an unreadable reply or an empty address all end the attempt.
  if (error || sd_bus_message_read(reply, "s", &address) < 0 || !address || !*address) {
    bridge.giveUp("the desktop has no accessibility bus: " + errorText(error, EINVAL));
    // Marks the session bus as done with.
    bridge.m_embedAsked = true;
    return 0;
  }
  bridge.connectAccessibilityBus(address);
  return 0;
}

void AtspiBridge::connectAccessibilityBus(const std::string& address)
{
  int result = sd_bus_new(&m_bus);
  // Each step runs only if all before succeeded, so result holds the first failure for the
  // message.
  if (result >= 0)
    result = sd_bus_set_address(m_bus, address.c_str());
  if (result >= 0)
    result = sd_bus_set_bus_client(m_bus, 1);
  if (result >= 0)
    result = sd_bus_start(m_bus);
  if (result >= 0)
    result = sd_bus_add_fallback(m_bus, nullptr, kAtspiPathPrefix, onCall, this);
  if (result >= 0)
    result = sd_bus_add_object(m_bus, nullptr, kAtspiCachePath, onCall, this);
  for (const char* member : {"EventListenerRegistered", "EventListenerDeregistered"})
    if (result >= 0)
      result = sd_bus_match_signal_async(m_bus, nullptr, kRegistry, kRegistryPath, kRegistry, member, onListenerChange,
                                         nullptr, this);
  if (result < 0) {
    // Setting m_embedAsked lets the session bus's next serve close it too.
    close(m_bus, m_busSource);
    m_embedAsked = true;
    giveUp("cannot connect to the accessibility bus at " + address + ": " + std::strerror(-result));
    return;
  }
  m_busSource = Orbis::addEventSource(sd_bus_get_fd(m_bus), "accessibility bus", [this] { serve(m_bus, m_busSource); });
}

void AtspiBridge::embedWhenReady()
{
  // m_embedAsked latches, so embedding is tried at most once, even when it fails.
  if (m_embedAsked || !m_bus || sd_bus_is_ready(m_bus) <= 0)
    return;
  m_embedAsked = true;
  const char* self = nullptr;
  int result = sd_bus_get_unique_name(m_bus, &self);
  if (result >= 0) {
    // The unique name becomes m_peers.self, which the object references in events are built from.
    m_peers.self = self;
    result = sd_bus_call_method_async(m_bus, nullptr, kRegistry, kAtspiRootPath, "org.a11y.atspi.Socket", "Embed",
                                      onEmbedded, this, "(so)", self, kAtspiRootPath);
  }
  // The listener list is asked for only if the Embed call went out.
  if (result >= 0)
    result = sd_bus_call_method_async(m_bus, nullptr, kRegistry, kRegistryPath, kRegistry, "GetRegisteredEvents",
                                      onRegisteredEvents, this, "");
  if (result < 0)
    giveUp(std::string("cannot register with the accessibility registry: ") + std::strerror(-result));
}

int AtspiBridge::onEmbedded(sd_bus_message* reply, void* self, sd_bus_error* /*error*/)
{
  auto& bridge = *static_cast<AtspiBridge*>(self);
  const sd_bus_error* error = sd_bus_message_get_error(reply);
  const char* name = nullptr;
  const char* path = nullptr;
  if (error || sd_bus_message_read(reply, "(so)", &name, &path) < 0) {
    bridge.giveUp("the accessibility registry did not take the application: " + errorText(error, EINVAL));
    return 0;
  }
  // A null name or path is stored as empty.
  bridge.m_peers.parentName = text(name);
  bridge.m_peers.parentPath = text(path);
  bridge.m_embedded = true;
  // After embedding the application is asked to refresh, so the registry then learns its current
  // state.
  bridge.m_application.refreshAll();
  Orbis::trace(kTraceTag, "registered as " + bridge.m_peers.self);
  return 0;
}

int AtspiBridge::onRegisteredEvents(sd_bus_message* reply, void* self, sd_bus_error* /*error*/)
{
  auto& bridge = *static_cast<AtspiBridge*>(self);
  // On an error or a reply of another shape the list stays as it was. Entries from signals that
  // came first are kept.
  if (sd_bus_message_get_error(reply) || sd_bus_message_enter_container(reply, 'a', "(ss)") < 0)
    return 0;
  const char* busName = nullptr;
  const char* pattern = nullptr;
  while (sd_bus_message_read(reply, "(ss)", &busName, &pattern) > 0)
    bridge.m_listeners.push_back({std::string(text(busName)), std::string(text(pattern))});
  return 0;
}

int AtspiBridge::onListenerChange(sd_bus_message* signal, void* self, sd_bus_error* /*error*/)
{
  auto& bridge = *static_cast<AtspiBridge*>(self);
  const char* busName = nullptr;
  const char* pattern = nullptr;
  if (sd_bus_message_read(signal, "ss", &busName, &pattern) < 0)
    return 0;
  tListener listener{std::string(text(busName)), std::string(text(pattern))};
  // Registration appends even an equal entry, and deregistration removes one match only, so a
  // pattern registered twice needs two deregistrations.
  if (text(sd_bus_message_get_member(signal)) == "EventListenerRegistered") {
    bridge.m_listeners.push_back(std::move(listener));
  } else {
    const auto same = std::find_if(bridge.m_listeners.begin(), bridge.m_listeners.end(), [&](const tListener& known) {
      return known.busName == listener.busName && known.pattern == listener.pattern;
    });
    if (same != bridge.m_listeners.end())
      bridge.m_listeners.erase(same);
  }
  return 0;
}

int AtspiBridge::onCall(sd_bus_message* call, void* self, sd_bus_error* /*error*/)
{
  // sd-bus receives the handler's result as the answer to the call.
  return static_cast<AtspiBridge*>(self)->m_objects.handle(call);
}

bool AtspiBridge::listenedFor(const std::string& event) const
{
  return std::any_of(m_listeners.begin(), m_listeners.end(),
                     [&event](const tListener& listener) { return atspiEventMatches(listener.pattern, event); });
}

void AtspiBridge::emit(uint32_t id, const char* kind, const char* member, const std::string& detail, int32_t detail1,
                       int32_t detail2, char anyType, const std::string& any, double number)
{
  sd_bus_message* signal = nullptr;
  const std::string interface = std::string("org.a11y.atspi.Event.") + kind;
  // The signal has the AT-SPI event body: detail string, two ints, a variant, then an empty a{sv}.
  int result = sd_bus_message_new_signal(m_bus, &signal, atspiPath(id).c_str(), interface.c_str(), member);
  if (result >= 0)
    result = sd_bus_message_append(signal, "sii", detail.c_str(), detail1, detail2);
  if (result >= 0) {
    // 's' and 'd' carry any or number. 'o' carries a reference to one of this application's
    // objects, whose path is any. Any other code, 'i' included, sends the integer 0.
    switch (anyType) {
    case 's': result = sd_bus_message_append(signal, "v", "s", any.c_str()); break;
    case 'd': result = sd_bus_message_append(signal, "v", "d", number); break;
    case 'o':
      result = sd_bus_message_open_container(signal, 'v', "(so)");
      if (result >= 0)
        result = appendAtspiReference(signal, m_peers.self, any);
      if (result >= 0)
        result = sd_bus_message_close_container(signal);
      break;
    default: result = sd_bus_message_append(signal, "v", "i", 0); break;
    }
  }
  if (result >= 0)
    result = sd_bus_message_append(signal, "a{sv}", 0);
  if (result >= 0)
    result = sd_bus_send(m_bus, signal, nullptr);
  // The signal is released whether or not it was sent.
  sd_bus_message_unref(signal);
  if (result < 0)
    giveUp(std::string("an event could not be sent: ") + std::strerror(-result));
}

void AtspiBridge::topLevelAdded(uint32_t id, int32_t index)
{
  // Before embedding no client knows this application, so nothing is announced.
  if (!m_embedded)
    return;
  if (listenedFor("object:children-changed:add"))
    emit(0, "Object", "ChildrenChanged", "add", index, 0, 'o', atspiPath(id));
  const tAccessibleNode* node = m_application.node(id);
  if (!node)
    return;
  if (listenedFor("window:create"))
    emit(id, "Window", "Create", "", 0, 0, 's', node->name);
  if (node->has(AccessibleState::Active) && listenedFor("window:activate"))
    emit(id, "Window", "Activate", "", 0, 0, 's', node->name);
  // A box comes with its default button focused; the screen reader reads the box from there.
  for (const uint32_t child : node->children)
    if (const tAccessibleNode* focused = m_application.node(child);
        focused && focused->has(AccessibleState::Focused) && listenedFor("object:state-changed:focused"))
      emit(child, "Object", "StateChanged", "focused", 1, 0, 'i', "");
}

void AtspiBridge::topLevelRemoved(uint32_t id, int32_t index)
{
  if (!m_embedded)
    return;
  // The title is taken while the node is still known; without a node only the children change is
  // sent.
  const tAccessibleNode* node = m_application.node(id);
  if (node && listenedFor("window:destroy"))
    emit(id, "Window", "Destroy", "", 0, 0, 's', node->name);
  if (listenedFor("object:children-changed:remove"))
    emit(0, "Object", "ChildrenChanged", "remove", index, 0, 'o', atspiPath(id));
}

void AtspiBridge::changed(const std::vector<tAccessibleChange>& changes)
{
  // With no listeners every send would be filtered anyway.
  if (!m_embedded || m_listeners.empty())
    return;
  for (const tAccessibleChange& change : changes)
    emitChange(change);
}

void AtspiBridge::emitChange(const tAccessibleChange& change)
{
  using Kind = tAccessibleChange::eKind;
  // send checks the listener pattern before passing its arguments to emit.
  const auto send = [this](const std::string& event, auto&&... arguments) {
    if (listenedFor(event))
      this->emit(arguments...);
  };
  switch (change.kind) {
  case Kind::eChildAdded:
  case Kind::eChildRemoved: {
    const char* detail = change.kind == Kind::eChildAdded ? "add" : "remove";
    send(std::string("object:children-changed:") + detail, change.node, "Object", "ChildrenChanged", detail,
         change.index, 0, 'o', atspiPath(change.child), 0.0);
    return;
  }
  case Kind::eNameChanged:
    send("object:property-change:accessible-name", change.node, "Object", "PropertyChange", "accessible-name", 0, 0,
         's', change.newText, 0.0);
    return;
  case Kind::eStateChanged: {
    // States without an AT-SPI name are not sent.
    const char* name = atspiStateName(change.state);
    if (!name)
      return;
    send(std::string("object:state-changed:") + name, change.node, "Object", "StateChanged", name, int32_t(change.on),
         0, 'i', std::string(), 0.0);
    // Enabled is also sent as sensitive, so listeners of either name hear of it.
    if (change.state == AccessibleState::Enabled)
      send("object:state-changed:sensitive", change.node, "Object", "StateChanged", "sensitive", int32_t(change.on), 0,
           'i', std::string(), 0.0);
    // A change of Active on a top-level object is also sent as a window event, with its current
    // title.
    if (change.state == AccessibleState::Active) {
      const tAccessibleNode* node = m_application.node(change.node);
      const std::string title = node ? node->name : std::string();
      send(change.on ? "window:activate" : "window:deactivate", change.node, "Window",
           change.on ? "Activate" : "Deactivate", "", 0, 0, 's', title, 0.0);
    }
    return;
  }
  case Kind::eTextChanged:
    // A text change is sent as deleting the whole old text and inserting the whole new one,
    // counted in characters. "Saving" to "Saved" sends delete 0,6 then insert 0,5.
    if (!change.oldText.empty())
      send("object:text-changed:delete", change.node, "Object", "TextChanged", "delete", 0,
           int32_t(characterCount(change.oldText)), 's', change.oldText, 0.0);
    if (!change.newText.empty())
      send("object:text-changed:insert", change.node, "Object", "TextChanged", "insert", 0,
           int32_t(characterCount(change.newText)), 's', change.newText, 0.0);
    return;
  case Kind::eValueChanged: {
    // The current value is read from the node, not from the change; a node without a value sends
    // nothing.
    const tAccessibleNode* node = m_application.node(change.node);
    if (node && node->value)
      send("object:property-change:accessible-value", change.node, "Object", "PropertyChange", "accessible-value", 0, 0,
           'd', std::string(), node->value->current);
    return;
  }
  case Kind::eAnnouncement: {
    // Only a listener that asked for announcements by name understands them; the rest read the
    // live object's text change instead.
    const bool named = std::any_of(m_listeners.begin(), m_listeners.end(), [](const tListener& listener) {
      // A pattern without a colon is not taken as asking for announcements by name.
      return listener.pattern.find(':') != std::string::npos &&
             atspiEventMatches(listener.pattern, "object:announcement");
    });
    if (named)
      emit(change.node, "Object", "Announcement", "", change.liveness == eAccessibleLiveness::eAssertive ? 2 : 1, 0,
           's', change.newText);
    return;
  }
  }
}

} // namespace Kelo::Trellis::DETAIL
