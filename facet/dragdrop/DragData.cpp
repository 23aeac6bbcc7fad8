/*
 * hasFormat searches whatever formats() returns. DirectDragData answers from its shared data
 * object and offers nothing when it holds none. Its getData succeeds only when the block is
 * obtained and the format parses it.
 */
#include "facet/dragdrop/DragData.h"

#include "facet/clipboard/ClipboardPlatform.h"
#include "facet/clipboard/DirectDataObject.h"

#include <algorithm>

namespace Kelo::Facet {

bool DragData::hasFormat(uint32_t format) const
{
  const std::vector<uint32_t> offered = formats();
  return std::find(offered.begin(), offered.end(), format) != offered.end();
}

std::vector<uint32_t> DirectDragData::formats() const
{
  return m_data ? m_data->formats() : std::vector<uint32_t>{};
}

bool DirectDragData::getData(ClipBoardFormat& format)
{
  ClipBoardMedium medium;
  return m_data && DETAIL::requestFromOffer(*m_data, format.number(), medium) && format.readFromMedium(medium);
}

} // namespace Kelo::Facet
