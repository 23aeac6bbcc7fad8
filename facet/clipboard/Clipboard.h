#pragma once
// The desktop clipboard through typed formats. Both calls run on the user-interface thread; a
// read waits for the clipboard's owner only within a fixed limit.

#include "facet/clipboard/ClipBoardFormat.h"

#include <initializer_list>
#include <memory>

namespace Kelo::Facet {

namespace DETAIL {
class DirectDataObject;
}

// Puts the data on the clipboard. False when there is no clipboard (no platform) or the display
// refused.
bool setClipboard(std::shared_ptr<DETAIL::DirectDataObject> data);
// Puts the formats' content on the clipboard together; false also when one cannot be written.
bool setClipboard(std::initializer_list<const ClipBoardFormat*> formats);
// Reads the format's content from the clipboard; false when it is not there or not readable.
bool getClipboard(ClipBoardFormat& format);

} // namespace Kelo::Facet
