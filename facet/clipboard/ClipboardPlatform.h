#pragma once
// The clipboard half of the platform contract. The platform carries blocks of clipboard formats
// (DirectDataObject) to and from other programs; the typed formats stay on the portable side.

#include "facet/clipboard/ClipBoardFormat.h"

#include <memory>

namespace Kelo::Facet::DETAIL {

class DirectDataObject;

class IClipboardPlatform {
public:
  virtual ~IClipboardPlatform() = default;
  // Becomes the clipboard's owner and offers every block of the data to whoever asks, answering
  // from the loop until another program takes the clipboard. False when the display refused.
  virtual bool offer(std::shared_ptr<const DirectDataObject> data) = 0;
  // The block of the format as the clipboard's owner gives it. False when there is no owner, it
  // does not offer the format, or it did not answer within the wait limit.
  virtual bool request(uint32_t format, ClipBoardMedium& medium) = 0;
};

// Reads a format from data on offer in this process, through the same targets another program
// would use, so that what a program of ours reads does not depend on who offered it.
bool requestFromOffer(const DirectDataObject& data, uint32_t format, ClipBoardMedium& medium);

} // namespace Kelo::Facet::DETAIL
