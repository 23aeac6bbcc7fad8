#include "app/Payload.h"

#include "orbis/FileSection.h"
#include "orbis/Resources.h"

#include <limits>
#include <optional>

namespace Kelo {

namespace {

std::optional<tPayload> asPayload(std::span<const std::byte> bytes)
{
  if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max())
    return std::nullopt;
  return tPayload{reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())};
}

} // namespace

std::optional<tPayload> locatePayload()
{
  if (const auto bytes = Orbis::findResource(Orbis::programModule(), "FWPL", "payload"))
    return asPayload(*bytes);
  // A program installed without its own copy maps the one the window program beside it carries;
  // the mapping lasts as long as the process.
  static const std::optional<Orbis::MappedFileSection> carried = [] {
    const std::filesystem::path self = Orbis::moduleFilePath(Orbis::programModule());
    if (self.empty())
      return std::optional<Orbis::MappedFileSection>();
    return Orbis::MappedFileSection::map(self.parent_path() / kPayloadCarrier,
                                         Orbis::largeResourceSection("FWPL", "payload"));
  }();
  if (!carried)
    return std::nullopt;
  return asPayload(carried->bytes());
}

} // namespace Kelo
