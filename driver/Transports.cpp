#include "driver/ITransport.h"
#include "driver/libusb/LibusbTransport.h"
#include "driver/sim/SimTransport.h"

namespace Kelo::Driver {

const std::vector<std::shared_ptr<ITransport>>& transports()
{
  static const std::vector<std::shared_ptr<ITransport>> all{std::make_shared<SimTransport>(),
    std::make_shared<LibusbTransport>()};
  return all;
}

std::shared_ptr<ITransport> transportForInstance(std::string_view instance)
{
  const size_t dot = instance.find('.');
  if (dot == std::string_view::npos)
    return nullptr;
  for (const auto& transport : transports())
    if (instance.substr(0, dot) == transport->name())
      return transport;
  return nullptr;
}

} // namespace Kelo::Driver
