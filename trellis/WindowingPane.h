#pragma once
// The pane of a Facet window: cursor, pointer, coordinate mapping, raw mouse and focus go to the
// window that getWindow answers, and do nothing while there is none. Clipboard text goes through
// Facet's text format; file dialogs are Facet's, owned by the pane's window.

#include "trellis/Pane.h"

#include <cstdint>

namespace Kelo::Trellis {

class WindowingPane : public Pane {
public:
  WindowingPane() = default;
  ~WindowingPane() override = default;

  void setCursor(Facet::eCursor cursor) override;
  void setPointerPosition(Facet::Point screen) override;
  void resetCursor() override;
  Facet::Point paneToScreen(Facet::Point point) const override;
  Facet::Point paneToClient(Facet::Point point) const override { return point; }
  void beginRawMouse() override;
  void endRawMouse() override;
  // Empty when the clipboard holds no text (or the pane has no window).
  std::string getClipboardText() const override;
  void setClipboardText(const std::string& text) override;
  // Mode 0 open, 1 save, 2 folder, offering Orbis's file types; the callback runs only when the
  // user chose a path, and not at all without a window.
  void showFileDialog(int mode, const std::string& title, const std::string& initial,
                      FileDialogCallback callback) override;
  // Drag over: the widget under the point and then its ancestors are offered the event; capture
  // and keyboard focus losses clear the pane's states; the rest is the pane's.
  bool onEvent(uint32_t type, void* data, void* source) override;
  void focusWindow() override;
  // Clears the focus widget and gives the keyboard focus back to the outermost window.
  void releaseFocus() override;

private:
  bool offerDragOver(void* data, void* source);

  Facet::Point m_dragPoint;
};

} // namespace Kelo::Trellis
