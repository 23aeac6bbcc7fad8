#include "facet/linux/PortalFileChooser.h"

#include "facet/clipboard/UriList.h"
#include "facet/linux/PortalMessages.h"

#include <systemd/sd-bus.h>

#include <unistd.h>

#include <memory>
#include <optional>
#include <utility>

namespace Kelo::Facet::DETAIL {

namespace {

// What the bus told us about one request so far; the callbacks below fill it in.
struct tRequestState {
  std::string handlePath; // where the Response comes from
  std::string portal;     // the portal's unique name, from its reply
  bool replied = false;
  bool failed = false; // an error reply, or no reply in time
  bool vanished = false;
  std::optional<tPortalResponse> response;
  std::string responder; // who sent the response

  bool finished() const { return failed || vanished || (replied && response); }
};

int onReply(sd_bus_message* reply, void* userdata, sd_bus_error* /*error*/)
{
  auto& state = *static_cast<tRequestState*>(userdata);
  const char* handle = nullptr;
  if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "o", &handle) < 0 || !handle) {
    state.failed = true;
    return 0;
  }
  const char* sender = sd_bus_message_get_sender(reply);
  state.portal = sender ? sender : "";
  state.replied = true;
  // An older portal picks its own path: a response from the predicted one is not ours then.
  if (state.handlePath != handle) {
    state.handlePath = handle;
    state.response.reset();
  }
  if (state.response && state.responder != state.portal)
    state.response.reset();
  return 0;
}

int onResponse(sd_bus_message* signal, void* userdata, sd_bus_error* /*error*/)
{
  auto& state = *static_cast<tRequestState*>(userdata);
  const char* path = sd_bus_message_get_path(signal);
  const char* sender = sd_bus_message_get_sender(signal);
  if (!path || state.handlePath != path || !sender || (state.replied && state.portal != sender))
    return 0;
  tPortalResponse response;
  if (!readPortalResponse(signal, response))
    response = tPortalResponse(); // unreadable: ended otherwise
  state.response = std::move(response);
  state.responder = sender;
  return 0;
}

int onNameOwnerChanged(sd_bus_message* signal, void* userdata, sd_bus_error* /*error*/)
{
  auto& state = *static_cast<tRequestState*>(userdata);
  const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
  if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) < 0)
    return 0;
  if (state.replied && oldOwner && state.portal == oldOwner && newOwner && *newOwner == '\0')
    state.vanished = true;
  return 0;
}

int onCloseReply(sd_bus_message* /*reply*/, void* userdata, sd_bus_error* /*error*/)
{
  *static_cast<bool*>(userdata) = true;
  return 0;
}

// A slot keeps the connection alive and its callback armed; both end with the slot.
struct tSlotRelease {
  void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using SlotPointer = std::unique_ptr<sd_bus_slot, tSlotRelease>;

std::string responseMatch(const std::string& path)
{
  return "type='signal',interface='" + std::string(kRequestInterface) + "',member='Response',path='" + path + "'";
}

} // namespace

PortalFileChooser::PortalFileChooser(ParentWindowName parentWindowName, tBusWaitHooks hooks, std::string busAddress,
                                     tPortalLimits limits)
    : m_parentWindowName(std::move(parentWindowName)), m_hooks(std::move(hooks)), m_busAddress(std::move(busAddress)),
      m_limits(limits)
{
}

bool PortalFileChooser::run(const tFileDialogQuery& query, tFileDialogAnswer& answer)
{
  using Clock = SessionBus::Clock;
  SessionBus bus;
  if (!bus.connect(m_busAddress, Clock::now() + m_limits.connect, m_hooks))
    return false;
  const std::string token = "kelo" + std::to_string(::getpid()) + "_" + std::to_string(++m_requests);
  tRequestState state;
  state.handlePath = portalRequestPath(bus.uniqueName(), token);

  // Listen before calling: the portal may answer before its reply reaches us. The slots go
  // before the state their callbacks fill in.
  const std::string ownerMatch = "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                 "member='NameOwnerChanged',arg0='" +
                                 std::string(kPortalService) + "'";
  sd_bus_slot* slot = nullptr;
  if (sd_bus_add_match_async(bus.get(), &slot, responseMatch(state.handlePath).c_str(), onResponse, nullptr, &state) <
      0)
    return false;
  SlotPointer responseSlot(slot);
  if (sd_bus_add_match_async(bus.get(), &slot, ownerMatch.c_str(), onNameOwnerChanged, nullptr, &state) < 0)
    return false;
  const SlotPointer ownerSlot(slot);

  sd_bus_message* call = nullptr;
  const char* method = query.mode == eSaveFileDialog ? "SaveFile" : "OpenFile";
  const std::string parent = m_parentWindowName && query.ownerHandle ? m_parentWindowName(query.ownerHandle) : "";
  slot = nullptr;
  const bool sent = sd_bus_message_new_method_call(bus.get(), &call, kPortalService, kPortalPath, kFileChooserInterface,
                                                   method) >= 0 &&
                    appendFileChooserArguments(call, query, parent, token) >= 0 &&
                    sd_bus_call_async(bus.get(), &slot, call, onReply, &state,
                                      uint64_t(std::chrono::microseconds(m_limits.reply).count())) >= 0;
  const SlotPointer callSlot(slot);
  sd_bus_message_unref(call);

  bool finished = false;
  if (sent) {
    // Only whether a portal takes the call is short; a person may take minutes to choose.
    const bool replied =
        bus.runUntil([&] { return state.replied || state.finished(); }, Clock::now() + m_limits.reply, m_hooks);
    if (replied && !state.failed) {
      if (state.response == std::nullopt && state.handlePath != portalRequestPath(bus.uniqueName(), token)) {
        responseSlot.reset();
        slot = nullptr;
        if (sd_bus_add_match_async(bus.get(), &slot, responseMatch(state.handlePath).c_str(), onResponse, nullptr,
                                   &state) < 0)
          state.failed = true;
        responseSlot.reset(slot);
      }
      finished = bus.runUntil([&] { return state.finished(); }, Clock::now() + m_limits.dialog, m_hooks);
    }
  }

  if (sent && state.replied && !finished && !state.vanished) {
    // Nobody will take an answer any more: take the dialog away rather than leave it orphaned.
    bool closed = false;
    slot = nullptr;
    if (sd_bus_call_method_async(bus.get(), &slot, state.portal.c_str(), state.handlePath.c_str(), kRequestInterface,
                                 "Close", onCloseReply, &closed, "") >= 0) {
      const SlotPointer closeSlot(slot);
      bus.runUntil([&] { return closed; }, Clock::now() + m_limits.connect, m_hooks);
    }
  }

  if (!finished || !state.response || state.response->code != 0 || state.response->uris.empty())
    return false;
  const std::optional<std::string> path = pathOfFileUri(state.response->uris.front());
  if (!path)
    return false;
  answer.path = *path;
  answer.chosenFilter = -1;
  if (const auto& chosen = state.response->currentFilter)
    for (size_t index = 0; index < query.filters.size(); ++index)
      if (query.filters[index].label == chosen->label) {
        answer.chosenFilter = int(index);
        break;
      }
  return true;
}

} // namespace Kelo::Facet::DETAIL
