#pragma once
// How a window is to be created: which of the fields are given (flags), its options, its DPI
// behaviour, rectangle, title, background colour and parent.

#include "facet/geometry/Rect.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Kelo::Facet {

class WindowBase;

struct WindowCreationParameters {
  enum eFlags : uint32_t {
    eSizeGiven = 1u << 0,
    ePositionGiven = 1u << 1,
    eClientSize = 1u << 2,
    eTitleGiven = 1u << 4,
    eBackgroundGiven = 1u << 5,
    eParentGiven = 1u << 6,
    ePhysicalPosition = 1u << 7, // not scaled by the parent's DPI
    ePhysicalSize = 1u << 8,     // not scaled
  };
  enum eOptions : uint32_t {
    eFixedSize = 1u << 0, // no sizing border, no maximise
    eFrameless = 1u << 7,
    eAcceptFiles = 1u << 10,
    eLayered = 1u << 12,
    eDeferErase = 1u << 14,
    eZoomMenuItem = 1u << 17,
    eToolbarMenuItem = 1u << 18,
  };

  uint32_t flags = 0;
  uint32_t options = 0;
  bool perMonitorDpiAware = false;
  bool mixedDpiHosting = false;
  bool inheritParentDpi = false;
  bool integralPictureScale = false;
  Rect rect;                     // logical pixels unless flags say otherwise
  std::vector<char> title;       // UTF-8 with a terminating zero
  uint32_t backgroundColour = 0; // 0x00RRGGBB; 0 the system window colour
  WindowBase* parent = nullptr;
  // A dialog's owner: the dialog stays above it and is modal to it (a top-level window's only).
  WindowBase* owner = nullptr;

  void setTitle(std::string_view text)
  {
    title.assign(text.begin(), text.end());
    title.push_back('\0');
  }
  std::string_view titleText() const { return title.empty() ? std::string_view() : std::string_view(title.data()); }
};

} // namespace Kelo::Facet
