#pragma once
// The accessibility bridge on Linux desktops: the application's objects on the AT-SPI
// accessibility bus, spoken through sd-bus on the user-interface thread's loop.
//
// Nothing here waits. The bus's address is asked of the session bus's org.a11y.Bus, the
// connection to it is made and the application is embedded in the registry's desktop, each step
// on the reply to the one before; the bus connections are served when their descriptors are
// readable. A desktop without that service, or a step that fails, leaves the program without the
// bridge and says why once in the debug output. Events go out only for patterns that a listener
// registered with the registry.

#include "trellis/accessibility/AccessibilityBridge.h"
#include "trellis/linux/AtspiObjects.h"

#include <systemd/sd-bus.h>

#include <string>
#include <vector>

namespace Kelo::Trellis::DETAIL {

class AtspiBridge : public IAccessibilityBridge {
public:
  explicit AtspiBridge(AccessibleApplication& application);
  ~AtspiBridge() override;

  bool serving() const override { return m_embedded; }
  void topLevelAdded(uint32_t id, int32_t index) override;
  void topLevelRemoved(uint32_t id, int32_t index) override;
  void changed(const std::vector<tAccessibleChange>& changes) override;

private:
  struct tListener {
    std::string busName;
    std::string pattern;
  };

  static int onAddress(sd_bus_message* reply, void* self, sd_bus_error* error);
  static int onEmbedded(sd_bus_message* reply, void* self, sd_bus_error* error);
  static int onRegisteredEvents(sd_bus_message* reply, void* self, sd_bus_error* error);
  static int onListenerChange(sd_bus_message* signal, void* self, sd_bus_error* error);
  static int onCall(sd_bus_message* call, void* self, sd_bus_error* error);

  void connectAccessibilityBus(const std::string& address);
  // Serves a connection: its callbacks run here. A connection that broke is closed.
  void serve(sd_bus*& bus, int& source);
  void close(sd_bus*& bus, int& source);
  void giveUp(const std::string& why);
  // Sends the application's Embed once the accessibility bus greeted us.
  void embedWhenReady();

  bool listenedFor(const std::string& event) const;
  // Sends one event of the Event.<kind> interface from object `id`; `anyType` and `any` make the
  // variant ("s" and a string, "(so)" and a path of ours, "d" and a number, "i" and 0).
  void emit(uint32_t id, const char* kind, const char* member, const std::string& detail, int32_t detail1,
            int32_t detail2, char anyType, const std::string& any, double number = 0);
  void emitChange(const tAccessibleChange& change);

  AccessibleApplication& m_application;
  tAtspiPeers m_peers;
  AtspiObjects m_objects;
  sd_bus* m_session = nullptr;
  sd_bus* m_bus = nullptr;
  int m_sessionSource = 0;
  int m_busSource = 0;
  bool m_embedAsked = false;
  bool m_embedded = false;
  std::vector<tListener> m_listeners;
};

} // namespace Kelo::Trellis::DETAIL
