#pragma once
// The data of a drag as its target sees it: the formats on offer and their content, fetched
// from the source on request (from another program only within the clipboard's wait limit).

#include "facet/clipboard/ClipBoardFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kelo::Facet {

namespace DETAIL {
class DirectDataObject;
}

class DragData {
public:
  virtual ~DragData() = default;
  virtual std::vector<uint32_t> formats() const = 0;
  bool hasFormat(uint32_t format) const;
  // Reads the format's content; false when it is not offered or the source did not give it.
  virtual bool getData(ClipBoardFormat& format) = 0;
};

// Drag data held in this process.
class DirectDragData : public DragData {
public:
  explicit DirectDragData(std::shared_ptr<const DETAIL::DirectDataObject> data) : m_data(std::move(data)) {}
  std::vector<uint32_t> formats() const override;
  bool getData(ClipBoardFormat& format) override;

private:
  std::shared_ptr<const DETAIL::DirectDataObject> m_data;
};

} // namespace Kelo::Facet
