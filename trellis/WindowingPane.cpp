/*
 * Forwards cursor, pointer, focus, raw-mouse and coordinate requests to the window that getWindow
 * answers, each doing nothing without one. Clipboard and file-dialog calls also need a window.
 * onEvent takes drag-over for itself and swallows the later drag events. It clears pointer states
 * on capture loss and suspends focus on unfocus, leaving every other event to Pane.
 */
#include "trellis/WindowingPane.h"

#include "facet/clipboard/Clipboard.h"
#include "facet/clipboard/TextClipBoardFormat.h"
#include "facet/filedialog/FileDialog.h"
#include "facet/loop/EventTypes.h"
#include "facet/window/WindowBase.h"

#include <atomic>

namespace Kelo::Trellis {

void WindowingPane::setCursor(Facet::eCursor cursor)
{
  if (Facet::WindowBase* window = getWindow())
    window->setCursor(cursor);
}

void WindowingPane::setPointerPosition(Facet::Point screen)
{
  if (Facet::WindowBase* window = getWindow())
    window->setPointerPosition(screen);
}

void WindowingPane::resetCursor()
{
  if (Facet::WindowBase* window = getWindow())
    window->resetCursor();
}

Facet::Point WindowingPane::paneToScreen(Facet::Point point) const
{
  // Without a window the client point is returned as it is, not mapped to the screen.
  const Facet::Point client = paneToClient(point);
  Facet::WindowBase* window = getWindow();
  return window ? window->clientPointToScreen(client) : client;
}

std::string WindowingPane::getClipboardText() const
{
  Facet::TextClipBoardFormat text;
  // The window check comes first, so the clipboard is not read at all without one.
  if (!getWindow() || !Facet::getClipboard(text))
    return {};
  return text.text();
}

void WindowingPane::setClipboardText(const std::string& text)
{
  if (!getWindow())
    return;
  Facet::TextClipBoardFormat format;
  format.setText(text);
  // The clipboard is set with this one text format only.
  Facet::setClipboard({&format});
}

void WindowingPane::showFileDialog(int mode, const std::string& title, const std::string& initial,
                                   FileDialogCallback callback)
{
  Facet::WindowBase* window = getWindow();
  if (!window)
    return;
  Facet::tFileDialogRequest request;
  request.title = title;
  request.initialPath = initial;
  // The callback gets request.path as the dialog left it, and only when the dialog reports
  // success.
  if (Facet::showFileDialog(request, mode, window) && callback)
    callback(request.path);
}

void WindowingPane::beginRawMouse()
{
  if (Facet::WindowBase* window = getWindow())
    window->beginRawMouse();
}

void WindowingPane::endRawMouse()
{
  if (Facet::WindowBase* window = getWindow())
    window->endRawMouse();
}

void WindowingPane::focusWindow()
{
  if (Facet::WindowBase* window = getWindow())
    window->focus();
}

void WindowingPane::releaseFocus()
{
  // The pane's own release repaints the focus widget and forgets it.
  Pane::releaseFocus();
  if (Facet::WindowBase* window = getWindow())
    window->focusRoot();
}

bool WindowingPane::onEvent(uint32_t type, void* data, void* source)
{
  namespace E = Facet::EventType;
  if (type == E::DragOver)
    return offerDragOver(data, source);
  // The other drag events, numbered after DragOver up to DragDropLast, are unhandled and never
  // reach Pane.
  if (type > E::DragOver && type <= E::DragDropLast)
    return false;
  if (type == E::WindowCaptureLost) {
    // Without the capture, no widget stays hovered or pressed.
    setHovered(nullptr);
    setPressed(nullptr);
    return true;
  }
  if (type == E::WindowUnfocused) {
    setWindowFocus(false);
    // Not releaseFocus: losing the keyboard focus must not take it back for the root window.
    suspendFocus();
    return true;
  }
  return Pane::onEvent(type, data, source);
}

bool WindowingPane::offerDragOver(void* data, void* source)
{
  // A drag without a point record is not handled.
  if (data == nullptr)
    return false;
  // The drag record starts with the point in pane coordinates; each widget sees it made local,
  // and the sender gets its record back unchanged.
  auto* point = static_cast<Facet::Point*>(data);
  const Facet::Point panePoint = *point;
  m_dragPoint = panePoint;
  bool handled = false;
  // Walks from the widget under the point up through its parents until one handles it; e.g. pane
  // point (50,25) and origin (30,10) give the widget (20,15).
  for (Widget* widget = hitTestDrag(panePoint, Facet::EventType::DragOver); widget && !handled;
       widget = widget->getParent()) {
    // The strong reference keeps the widget alive through its own handler, since getParent is
    // called on it afterwards.
    const Widget::Ptr keep = widget->weak_from_this().lock();
    *point = {panePoint.x - widget->getOrigin().x, panePoint.y - widget->getOrigin().y};
    handled = widget->onEvent(Facet::EventType::DragOver, data, source);
  }
  *point = panePoint;
  return handled;
}

} // namespace Kelo::Trellis
