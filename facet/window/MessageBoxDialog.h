#pragma once
// The message box as a small modal dialog window, transient for the window that asked and centred
// on it, drawn in the program's dialog look: an icon, the text, the buttons of the set with the
// default one focused. Enter answers with
// the focused button, Escape (and closing the window) with Cancel, else No, else OK when the
// set has one; Tab and the arrow keys move the focus; a click answers with the button clicked.

#include "facet/picture/Picture.h"
#include "facet/window/DialogLook.h"
#include "facet/window/WindowBase.h"
#include "orbis/MessageBox.h"

#include <memory>
#include <vector>

namespace Kelo::Facet {

class Font;
class DeviceContext;

namespace DETAIL {

// The font of Facet's own dialogs and menus: the program's DejaVu Sans resource, else the
// system's file.
std::shared_ptr<Font> dialogFont();

class MessageBoxDialog : public WindowBase {
public:
  static constexpr int32_t kButtonWidth = 80;
  static constexpr int32_t kButtonHeight = 26;
  static constexpr int32_t kButtonGap = 8;
  static constexpr int32_t kMargin = 14;

  explicit MessageBoxDialog(Orbis::tMessageBoxRequest request);
  ~MessageBoxDialog() override;

  // Shows the dialog and runs events until it is answered; the answer code. -1 when no window
  // could be created.
  int run();

  bool onEvent(uint32_t type, void* data, void* source) override;

  // Where button `index` of `count` sits in a client area of the size: centred in a row at the
  // bottom.
  static Rect buttonRect(Size client, size_t count, size_t index);
  // The text of a button's answer code.
  static const char* buttonLabel(int answer);

private:
  void paint(DeviceContext* context);
  void draw();
  void drawIcon(int32_t x, int32_t y);
  void answer(int code);
  int escapeAnswer() const;
  int buttonAt(int32_t x, int32_t y) const;

  Orbis::tMessageBoxRequest m_request;
  tDialogLook m_look;
  std::shared_ptr<Font> m_font;
  std::vector<std::string> m_lines;
  Size m_client;
  size_t m_focused = 0;
  int m_pressed = -1;
  bool m_answered = false;
  int m_answer = 0;
  Picture m_canvas;
};

// The presenter Facet installs into Orbis on X11.
int presentMessageBoxDialog(const Orbis::tMessageBoxRequest& request);
// Init records its thread as the one that owns the display.
void rememberUserInterfaceThread();

} // namespace DETAIL
} // namespace Kelo::Facet
