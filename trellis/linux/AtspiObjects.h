#pragma once
// Answers assistive technology's calls to the application's objects on the accessibility bus:
// the Accessible, Application, Component, Action, Text and Value interfaces and the standard
// Properties and Introspectable ones, read from AccessibleApplication's objects as of their last
// refresh.

#include "trellis/accessibility/AccessibleNode.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sd_bus_message;

namespace Kelo::Trellis {
class AccessibleApplication;
class AccessibleTopLevel;
} // namespace Kelo::Trellis

namespace Kelo::Trellis::DETAIL {

// Who is who on the bus.
struct tAtspiPeers {
  std::string self;       // our unique name
  std::string parentName; // the reference the registry gave for the application's parent
  std::string parentPath;
  int32_t applicationId = 0; // what the registry set through the Application interface
};

class AtspiObjects {
public:
  AtspiObjects(AccessibleApplication& application, tAtspiPeers& peers) : m_application(application), m_peers(peers) {}

  // Answers a method call to one of our paths: 1 when answered, 0 when it is not one of ours (the
  // bus then says so), a negative error when the answer could not be sent.
  int handle(sd_bus_message* call);

private:
  // One object as every interface sees it; the application object has no node.
  struct tObject {
    uint32_t id = 0;
    const tAccessibleNode* node = nullptr;
    AccessibleTopLevel* topLevel = nullptr;
    eAccessibleRole role = eAccessibleRole::eApplication;
    std::string name;
    std::vector<uint32_t> children;
  };

  bool find(uint32_t id, tObject& object) const;
  std::vector<std::string> interfacesOf(const tObject& object) const;
  int appendReference(sd_bus_message* message, uint32_t id) const;
  int appendParent(sd_bus_message* message, const tObject& object) const;
  int32_t indexInParent(const tObject& object) const;
  // The object's rectangle in a coordinate type (0 screen, 1 window, 2 parent).
  Facet::Rect extents(const tObject& object, uint32_t coordinateType) const;

  int accessible(sd_bus_message* call, const tObject& object, std::string_view member);
  int application(sd_bus_message* call, std::string_view member);
  int component(sd_bus_message* call, const tObject& object, std::string_view member);
  int action(sd_bus_message* call, const tObject& object, std::string_view member);
  int textInterface(sd_bus_message* call, const tObject& object, std::string_view member);
  int properties(sd_bus_message* call, const tObject& object, std::string_view member);
  int introspect(sd_bus_message* call, const tObject& object);
  // Appends property `name` of `interface` as a variant: 1, or 0 when there is no such property.
  int appendProperty(sd_bus_message* message, const tObject& object, std::string_view interface,
                     std::string_view name) const;

  AccessibleApplication& m_application;
  tAtspiPeers& m_peers;
};

} // namespace Kelo::Trellis::DETAIL
