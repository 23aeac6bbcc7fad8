/*
 * Links typed clipboard formats to the platform's clipboard. Setting writes each format's block
 * into a DirectDataObject and hands the object to the platform to offer. Getting asks the platform
 * for one format's block and lets the format parse it. Every call fails when no platform is open
 * or the platform has no clipboard.
 */
#include "facet/clipboard/Clipboard.h"

#include "facet/Platform.h"
#include "facet/clipboard/ClipBoardWire.h"
#include "facet/clipboard/ClipboardPlatform.h"
#include "facet/clipboard/DirectDataObject.h"

#include <algorithm>

namespace Kelo::Facet {

namespace DETAIL {
bool requestFromOffer(const DirectDataObject& data, uint32_t format, ClipBoardMedium& medium)
{
  // Readable targets are tried in order, best first. For each one, every offered format that
  // offers that target is tried, and the first encode and decode that both succeed wins.
  for (const std::string& target : readableTargets(format)) {
    for (const uint32_t offered : data.formats()) {
      const std::vector<std::string> targets = offeredTargets(offered);
      if (std::find(targets.begin(), targets.end(), target) == targets.end())
        continue;
      std::string bytes;
      // The offered number comes from data.formats(), so getData is expected to find its block.
      if (encodeForTarget(offered, *data.getData(offered), target, bytes) &&
          decodeFromTarget(format, target, bytes, medium))
        return true;
    }
  }
  return false;
}
} // namespace DETAIL

namespace {
DETAIL::IClipboardPlatform* clipboard()
{
  DETAIL::IPlatform* platform = DETAIL::platform();
  return platform ? platform->clipboard() : nullptr;
}
} // namespace

bool setClipboard(std::shared_ptr<DETAIL::DirectDataObject> data)
{
  DETAIL::IClipboardPlatform* board = clipboard();
  return board && data && board->offer(std::move(data));
}

bool setClipboard(std::initializer_list<const ClipBoardFormat*> formats)
{
  auto data = std::make_shared<DETAIL::DirectDataObject>();
  // A null format or one that cannot be written stops the call before anything is put on the
  // clipboard.
  for (const ClipBoardFormat* format : formats)
    if (!format || !data->setData(*format))
      return false;
  if (!setClipboard(data))
    return false;
  // handedOver runs only after the platform accepted the offer.
  for (const ClipBoardFormat* format : formats)
    format->handedOver();
  return true;
}

bool getClipboard(ClipBoardFormat& format)
{
  DETAIL::IClipboardPlatform* board = clipboard();
  ClipBoardMedium medium;
  // The medium stays empty until the platform fills it, and the format's parse decides whether the
  // block is acceptable.
  return board && board->request(format.number(), medium) && format.readFromMedium(medium);
}

} // namespace Kelo::Facet
