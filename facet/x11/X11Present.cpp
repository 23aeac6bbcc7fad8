/*
 * Copies rectangles of 32-bit pixels into an X window. When sharedMemoryAllowed agrees, put goes
 * through one MIT-SHM image that ensureSharedImage keeps at least as large as the last dirty area.
 * Otherwise it wraps the caller's pixels in a plain XImage for XPutImage. The first time the
 * shared path cannot be set up, m_sharedMemory is cleared and only the plain path is used from
 * then on. Every put ends with XSync, so the caller may reuse its pixels once it returns. The
 * destructor releases the segment before it frees the GC.
 */
#include "facet/x11/X11Present.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

namespace Kelo::Facet::DETAIL {

namespace {
// Attaching a segment fails asynchronously on a remote display: catch that one error.
bool attachFailed = false;
// While installed around the attach, any X error that arrives sets attachFailed, and returning 0
// keeps Xlib from ending the program.
int catchAttachError(Display*, XErrorEvent*)
{
  attachFailed = true;
  return 0;
}
} // namespace

bool X11Present::sharedMemoryAllowed(Display* display)
{
  // Only the exact value "0" turns shared memory off; any other value, or none, leaves the choice
  // to the server's extension query.
  const char* setting = std::getenv("KELO_FACET_XSHM");
  if (setting && std::strcmp(setting, "0") == 0)
    return false;
  return XShmQueryExtension(display) == True;
}

X11Present::X11Present(Display* display, Window window, Visual* visual, int depth)
    : m_display(display), m_window(window), m_visual(visual), m_depth(depth),
      m_gc(XCreateGC(display, window, 0, nullptr)), m_sharedMemory(sharedMemoryAllowed(display))
{
  // Turning graphics exposures off means drawing through this GC queues no GraphicsExpose or
  // NoExpose events for the window's event loop.
  XSetGraphicsExposures(display, m_gc, False);
}

X11Present::~X11Present()
{
  releaseSharedImage();
  XFreeGC(m_display, m_gc);
}

void X11Present::releaseSharedImage()
{
  if (!m_sharedImage)
    return;
  XShmDetach(m_display, &m_segment);
  // The sync makes the server finish with the segment before shmdt unmaps it, and clearing data
  // keeps XDestroyImage from freeing shared memory as if it came from the heap.
  XSync(m_display, False);
  m_sharedImage->data = nullptr;
  XDestroyImage(m_sharedImage);
  m_sharedImage = nullptr;
  shmdt(m_segment.shmaddr);
  m_segment = {};
}

bool X11Present::ensureSharedImage(uint32_t width, uint32_t height)
{
  // A larger image is reused: an 800×600 image serves a 400×300 request, but a 1024×300 request
  // creates a new image of exactly that size.
  if (m_sharedImage && uint32_t(m_sharedImage->width) >= width && uint32_t(m_sharedImage->height) >= height)
    return true;
  releaseSharedImage();
  XImage* image = XShmCreateImage(m_display, m_visual, unsigned(m_depth), ZPixmap, nullptr, &m_segment, width, height);
  if (!image)
    return false;
  const size_t bytes = size_t(image->bytes_per_line) * image->height;
  m_segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (m_segment.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  m_segment.shmaddr = image->data = static_cast<char*>(shmat(m_segment.shmid, nullptr, 0));
  m_segment.readOnly = False;
  attachFailed = false;
  auto* previous = XSetErrorHandler(catchAttachError);
  const bool attached = XShmAttach(m_display, &m_segment) != 0;
  XSync(m_display, False);
  XSetErrorHandler(previous);
  // The segment goes away with the last detach, even when this process ends abruptly.
  shmctl(m_segment.shmid, IPC_RMID, nullptr);
  if (!attached || attachFailed || m_segment.shmaddr == reinterpret_cast<char*>(-1)) {
    if (m_segment.shmaddr != reinterpret_cast<char*>(-1))
      shmdt(m_segment.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    m_segment = {};
    return false;
  }
  m_sharedImage = image;
  return true;
}

void X11Present::put(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t stride, const Rect& source,
                     int32_t x, int32_t y)
{
  // Example: source {-10, -10, 100, 100} on a 50×40 picture clips to {0, 0, 50, 40}; the
  // destination (x, y) is used as given.
  const Rect area = source.intersected({0, 0, int32_t(width), int32_t(height)});
  if (area.isEmpty())
    return;
  if (m_sharedMemory && ensureSharedImage(uint32_t(area.width()), uint32_t(area.height()))) {
    // Only the dirty rows are copied into the segment, at its origin.
    for (int32_t row = 0; row < area.height(); ++row) {
      // The segment's rows are bytes_per_line apart, while the picture's rows are stride pixels of
      // 4 bytes apart.
      std::memcpy(m_sharedImage->data + size_t(row) * m_sharedImage->bytes_per_line,
                  pixels + size_t(area.top + row) * stride + area.left, size_t(area.width()) * 4);
    }
    XShmPutImage(m_display, m_window, m_gc, m_sharedImage, 0, 0, x, y, unsigned(area.width()), unsigned(area.height()),
                 False);
    // The segment is reused by the next call: the server must be done with it.
    XSync(m_display, False);
    return;
  }
  m_sharedMemory = false;
  XImage* image =
      XCreateImage(m_display, m_visual, unsigned(m_depth), ZPixmap, 0,
                   reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)), width, height, 32, int(stride * 4));
  if (!image)
    return;
  image->byte_order = LSBFirst; // the pixels are in this machine's order, bytes B, G, R, A
  XPutImage(m_display, m_window, m_gc, image, area.left, area.top, x, y, unsigned(area.width()),
            unsigned(area.height()));
  image->data = nullptr; // the picture owns its pixels
  XDestroyImage(image);
  // The sync makes the server finish reading the caller's pixels before put returns.
  XSync(m_display, False);
}

} // namespace Kelo::Facet::DETAIL
