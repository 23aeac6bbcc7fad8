#include "app/Payload.h"

#include "orbis/Resources.h"

#include <limits>

namespace Kelo {

std::optional<tPayload> locatePayload()
{
  const auto bytes = Orbis::findResource(Orbis::programModule(), "FWPL", "payload");
  if (!bytes || bytes->empty() || bytes->size() > std::numeric_limits<uint32_t>::max())
    return std::nullopt;
  return tPayload{reinterpret_cast<const uint8_t*>(bytes->data()), static_cast<uint32_t>(bytes->size())};
}

} // namespace Kelo
