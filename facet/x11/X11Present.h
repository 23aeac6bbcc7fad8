#pragma once
// Copies pictures to a window: through a shared-memory image (MIT-SHM) when the server offers
// it and KELO_FACET_XSHM is not "0", else with XPutImage from the picture's own memory. The
// window's visual must be 24-bit TrueColor with 8-bit channels in 0xRRGGBB order, or 32-bit
// ARGB for layered windows; the picture's pixel format then is the image format.

#include "facet/geometry/Rect.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>

namespace Kelo::Facet::DETAIL {

class X11Present {
public:
  X11Present(Display* display, Window window, Visual* visual, int depth);
  ~X11Present();
  X11Present(const X11Present&) = delete;
  X11Present& operator=(const X11Present&) = delete;

  // Copies `source` of an image of width × height pixels (rows of `stride` pixels) to (x, y),
  // and waits until the server has taken the pixels.
  void put(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t stride, const Rect& source, int32_t x,
           int32_t y);

  // Whether presentation may use shared memory on this display.
  static bool sharedMemoryAllowed(Display* display);

private:
  bool ensureSharedImage(uint32_t width, uint32_t height);
  void releaseSharedImage();

  Display* m_display;
  Window m_window;
  Visual* m_visual;
  int m_depth;
  GC m_gc;
  bool m_sharedMemory;
  XShmSegmentInfo m_segment{};
  XImage* m_sharedImage = nullptr;
};

} // namespace Kelo::Facet::DETAIL
