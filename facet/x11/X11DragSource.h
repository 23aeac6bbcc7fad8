#pragma once
// The XDND source side of a drag started here. The data goes on XdndSelection; the pointer and
// the keyboard are grabbed on the root window; each move finds the XDND-aware window under the
// pointer (passing over the drag image) and sends it XdndEnter, XdndPosition and XdndLeave;
// the release sends XdndDrop to a target that accepted and waits, within a limit, for its
// XdndFinished. Events that are not the drag's go to the program's own handling meanwhile, so
// its windows can be targets.

#include "facet/dragdrop/DragImage.h"

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <vector>

namespace Kelo::Facet::DETAIL {

class DirectDataObject;
class X11Platform;

class X11DragSource {
public:
  // The limit for a target's answer to the last position and to the drop.
  static constexpr int kAnswerWaitMilliseconds = 2000;

  X11DragSource(X11Platform& platform, std::function<void(XEvent&)> otherEvents);
  ~X11DragSource();

  // The effect the target took (0 none); `cancelled` after Escape.
  uint32_t run(std::shared_ptr<const DirectDataObject> data, uint32_t allowedEffects, const tDragImage* image,
               bool& cancelled);

private:
  bool grab();
  void ungrab();
  void createImage(const tDragImage& image);
  void moved(int rootX, int rootY, Time time);
  Window targetAt(int rootX, int rootY);
  bool isAware(Window window);
  void sendEnter(Window target);
  void sendLeave();
  // Handles events until the condition holds (true) or the answer limit passes (false).
  bool waitUntil(const std::function<bool()>& done);
  void handleClientMessage(const XClientMessageEvent& message);

  X11Platform& m_platform;
  Display* m_display;
  Window m_root;
  Window m_source;
  std::function<void(XEvent&)> m_otherEvents;
  std::vector<Atom> m_types;
  uint32_t m_allowed = 0;
  Window m_target = None;
  long m_targetVersion = 0;
  bool m_accepted = false;
  bool m_statusPending = false;
  uint32_t m_statusEffect = 0;
  bool m_finished = false;
  uint32_t m_finishedEffect = 0;
  Window m_image = None;
  Pixmap m_imagePixmap = None;
  int m_hotX = 0, m_hotY = 0;
};

} // namespace Kelo::Facet::DETAIL
