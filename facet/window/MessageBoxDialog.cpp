/*
 * Shows a message box as a modal dialog window and answers with the chosen button's code. The
 * constructor wraps the text and sizes the client area, and buttonRect places the buttons the same
 * way for drawing and for hit tests. run picks an owner, creates the window, makes it the modal
 * window and pumps platform events until answer records a code or the window or the display goes
 * away. onEvent turns keys, clicks and close requests into answers or focus moves. paint draws
 * everything into one canvas picture and presents it. presentMessageBoxDialog prints to stderr
 * instead when called off the user-interface thread or without a platform.
 */
#include "facet/window/MessageBoxDialog.h"

#include "facet/Platform.h"
#include "facet/draw/DeviceContext.h"
#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"
#include "facet/loop/EventTypes.h"
#include "facet/text/Font.h"
#include "facet/window/DialogLook.h"
#include "facet/window/NativeWindow.h"
#include "facet/window/WindowImpl.h"
#include "orbis/EventSources.h"
#include "orbis/Resources.h"
#include "orbis/Stream.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

namespace Kelo::Facet::DETAIL {

namespace {
constexpr uint32_t kFontSize = 13;
constexpr int32_t kIconSize = 32;
constexpr int32_t kMaximumTextWidth = 480;
constexpr char kFontResource[] = "DejaVuSans";
constexpr char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
} // namespace

std::shared_ptr<Font> dialogFont()
{
  FontDescription description;
  description.size = kFontSize;
  description.styleFlags = FontDescription::eHinting;
  // The program's embedded resource wins over the system file; when neither is found, the Font is
  // built from the description alone, named by the file path.
  if (Orbis::findResource(Orbis::programModule(), "TTFd", kFontResource)) {
    description.name = kFontResource;
    return Font::createFromResource(description);
  }
  description.name = kFontFile;
  Orbis::FileStream stream;
  if (stream.open(kFontFile, Orbis::IStorage::eRead))
    return Font::createFromStream(stream, description);
  return std::make_shared<Font>(description);
}

tDialogLook& currentDialogLook()
{
  // Function-local statics are initialised on first use, so the look and the owner exist before
  // any setter or getter runs.
  static tDialogLook look;
  return look;
}

WindowBase*& currentDialogOwner()
{
  // A plain pointer the dialog does not own; run checks that the window still has an impl and is
  // visible before using it.
  static WindowBase* owner = nullptr;
  return owner;
}

} // namespace Kelo::Facet::DETAIL

namespace Kelo::Facet {

void setDialogLook(const tDialogLook& look)
{
  DETAIL::currentDialogLook() = look;
}

const tDialogLook& dialogLook()
{
  return DETAIL::currentDialogLook();
}

void setDialogOwner(WindowBase* window)
{
  DETAIL::currentDialogOwner() = window;
}

WindowBase* dialogOwner()
{
  return DETAIL::currentDialogOwner();
}

} // namespace Kelo::Facet

namespace Kelo::Facet::DETAIL {

namespace {
// The font of the program's dialog look, else Facet's dialog font.
std::shared_ptr<Font> lookFont(const tDialogLook& look)
{
  // The look's fontSize applies only to the program's resource; the fallback uses Facet's own
  // size.
  if (look.fontResource.empty() || !Orbis::findResource(Orbis::programModule(), "TTFd", look.fontResource.c_str()))
    return dialogFont();
  FontDescription description;
  description.size = look.fontSize;
  description.styleFlags = FontDescription::eHinting;
  description.name = look.fontResource;
  return Font::createFromResource(description);
}

// Breaks the text into lines at line feeds and between words, each at most `width` wide.
std::vector<std::string> wrap(const Font& font, const std::string& text, int32_t width)
{
  std::vector<std::string> lines;
  size_t start = 0;
  // The test is <= so that text ending in a line feed gets a last empty line, and empty text gives
  // exactly one empty line. For "a\nb", feed is 1 and then npos (3), giving lines "a" and "b", and
  // start ends at 4.
  while (start <= text.size()) {
    size_t feed = text.find('\n', start);
    if (feed == std::string::npos)
      feed = text.size();
    std::string paragraph = text.substr(start, feed - start);
    while (font.measureLine(paragraph) > width) {
      // The last space before which the line fits; a first word wider than the line stays whole.
      size_t cut = paragraph.rfind(' ');
      // Walks back from space to space until the text before the space fits.
      while (cut != std::string::npos && cut > 0 &&
             font.measureLine(std::string_view(paragraph).substr(0, cut)) > width)
        cut = paragraph.rfind(' ', cut - 1);
      // A cut at 0 or no space at all means no prefix fits, so the rest of the paragraph goes out
      // as one line wider than `width`.
      if (cut == 0 || cut == std::string::npos)
        break;
      lines.push_back(paragraph.substr(0, cut));
      // Removing cut + 1 characters also drops the space at the break.
      paragraph.erase(0, cut + 1);
    }
    lines.push_back(paragraph);
    start = feed + 1;
  }
  return lines;
}

std::thread::id& userInterfaceThread()
{
  // Holds the thread of the first call until rememberUserInterfaceThread overwrites it.
  static std::thread::id id = std::this_thread::get_id();
  return id;
}
} // namespace

MessageBoxDialog::MessageBoxDialog(Orbis::tMessageBoxRequest request)
    : m_request(std::move(request)), m_look(dialogLook()), m_font(lookFont(m_look))
{
  // An empty button set becomes OK alone, so later indexing by m_focused always finds a button.
  if (m_request.buttons.empty())
    m_request.buttons.push_back(Orbis::eOK);
  // Clamps a default outside the set: with 2 buttons, 5 becomes 1 and -1 becomes 0.
  m_focused = size_t(std::clamp(m_request.defaultButton, 0, int(m_request.buttons.size()) - 1));
  m_lines = wrap(*m_font, m_request.text, kMaximumTextWidth);
  int32_t textWidth = 0;
  for (const auto& line : m_lines)
    textWidth = std::max(textWidth, m_font->measureLine(line));
  // Each line takes at least one pixel, even when the font reports a height of 0.
  const int32_t textHeight = int32_t(m_lines.size()) * std::max(m_font->lineHeight(), 1);
  const auto count = int32_t(m_request.buttons.size());
  const int32_t buttonsWidth = count * kButtonWidth + (count - 1) * kButtonGap + 2 * kMargin;
  const int32_t iconWidth = m_request.icon != Orbis::eIconNone ? kIconSize + kMargin : 0;
  // For 2 buttons the row needs 2*80 + 8 + 2*14 = 196, so the 260 floor decides unless the text is
  // wider.
  m_client.width = std::max({260, buttonsWidth, 2 * kMargin + iconWidth + textWidth});
  m_client.height = kMargin + std::max(textHeight, m_request.icon != Orbis::eIconNone ? kIconSize : 0) + kMargin +
                    kButtonHeight + kMargin;
}

MessageBoxDialog::~MessageBoxDialog() = default;

Rect MessageBoxDialog::buttonRect(Size client, size_t count, size_t index)
{
  const auto n = int32_t(count);
  const int32_t total = n * kButtonWidth + (n - 1) * kButtonGap;
  // Client 260 wide with 2 buttons: the total is 168, so the buttons start at 46 and 134.
  const int32_t left = (client.width - total) / 2 + int32_t(index) * (kButtonWidth + kButtonGap);
  const int32_t top = client.height - kMargin - kButtonHeight;
  return Rect::fromSize(left, top, kButtonWidth, kButtonHeight);
}

const char* MessageBoxDialog::buttonLabel(int answer)
{
  switch (answer) {
  case Orbis::eCancel: return "Cancel";
  case Orbis::eYes: return "Yes";
  case Orbis::eNo: return "No";
  case Orbis::eAbort: return "Abort";
  case Orbis::eRetry: return "Retry";
  case Orbis::eIgnore: return "Ignore";
  default: return "OK";
  }
}

int MessageBoxDialog::escapeAnswer() const
{
  const auto& buttons = m_request.buttons;
  // Cancel is tried first, then No, then OK; the first one present in the set is the answer.
  for (int preferred : {int(Orbis::eCancel), int(Orbis::eNo), int(Orbis::eOK)})
    if (std::find(buttons.begin(), buttons.end(), preferred) != buttons.end())
      return preferred;
  return -1; // Abort, Retry, Ignore: Escape does nothing
}

int MessageBoxDialog::buttonAt(int32_t x, int32_t y) const
{
  for (size_t i = 0; i < m_request.buttons.size(); ++i) {
    const Rect r = buttonRect(m_client, m_request.buttons.size(), i);
    // Right and bottom edges are excluded, so a point on a shared edge belongs to one rectangle
    // only.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
      return int(i);
  }
  return -1;
}

void MessageBoxDialog::answer(int code)
{
  // Only the first answer counts, and -1 (Escape with no escape answer) records nothing.
  if (code < 0 || m_answered)
    return;
  m_answered = true;
  m_answer = code;
}

int MessageBoxDialog::run()
{
  WindowCreationParameters parameters;
  parameters.flags = WindowCreationParameters::eSizeGiven | WindowCreationParameters::eClientSize |
                     WindowCreationParameters::eTitleGiven | WindowCreationParameters::ePositionGiven;
  parameters.options = WindowCreationParameters::eFixedSize;
  // The box belongs to the window that asked: the modal window if one runs, else the window the
  // program named, else its main window. It stays above that window, is modal to it and is
  // centred on it.
  WindowBase* owner = nullptr;
  if (WindowImpl* modal = modalWindow())
    owner = modal->facade();
  else if (dialogOwner() != nullptr)
    owner = dialogOwner();
  else if (Application* application = currentApplication())
    owner = application->mainWindow();
  // An owner without a native window or that is hidden is dropped, so the box is then centred on
  // the screen and has no owner.
  if (owner != nullptr && (owner->impl() == nullptr || !owner->isVisible()))
    owner = nullptr;
  parameters.owner = owner;
  Rect area{0, 0, 800, 600};
  if (owner != nullptr)
    area = owner->getFrame(GeometryFlag::Client);
  else if (Application* application = currentApplication(); application && !application->screens().empty())
    area = application->screens().front().work;
  const int32_t x = area.left + (area.width() - m_client.width) / 2;
  // Centred on an owner; on a screen or on the 800 by 600 default, the box sits one third of the
  // way down.
  const int32_t y = area.top + (area.height() - m_client.height) / (owner != nullptr ? 2 : 3);
  parameters.rect = Rect::fromSize(x, y, m_client.width, m_client.height);
  parameters.setTitle(m_request.caption);
  if (!create(parameters, eNormalWindow))
    return -1;
  // The previous modal window is restored afterwards, but only if the box is still the modal
  // window then.
  WindowImpl* previousModal = modalWindow();
  setModalWindow(impl());
  setVisible(true);
  focus();
  IPlatform* platform = DETAIL::platform();
  // Every wait is bounded; the loop ends with the answer, with the window or with the display.
  while (!m_answered && impl() && platform && !platform->connectionLost()) {
    // The answer or a destroyed window is checked right after processing, so the loop does not
    // wait once the box is done.
    platform->processEvents();
    if (m_answered || !impl())
      break;
    // The program's other descriptors (the accessibility bus that reads this box out) are served
    // meanwhile, as a modal loop serves the whole program.
    Orbis::pumpEventSources(0);
    // Waits at most 100 milliseconds, so a lost connection or an answer is noticed soon.
    platform->waitForEvents(100);
  }
  if (modalWindow() == impl())
    setModalWindow(previousModal);
  destroy();
  // The keyboard goes back to the window that asked.
  if (owner != nullptr && owner->impl() != nullptr)
    owner->focus();
  // Without an answer (window gone or display lost), the escape answer applies, else the focused
  // button.
  return m_answered ? m_answer : escapeAnswer() >= 0 ? escapeAnswer() : m_request.buttons[m_focused];
}

bool MessageBoxDialog::onEvent(uint32_t type, void* data, void* /*source*/)
{
  switch (type) {
  case EventType::WindowPaint: paint(static_cast<tPaintData*>(data)->context); return true;
  case EventType::WindowCloseRequest:
    // The close is refused here because run destroys the window itself once the answer is
    // recorded.
    static_cast<tCloseRequestData*>(data)->allow = false;
    answer(escapeAnswer() >= 0 ? escapeAnswer() : m_request.buttons[m_focused]);
    return true;
  case EventType::KeyDown: {
    // Clearing the Keypad bit makes a keypad key compare equal to its main-keyboard form, such as
    // keypad Enter and Enter.
    const int32_t key = int32_t(static_cast<tKeyDownData*>(data)->keyCode) & (Key::ValueMask & ~Key::Keypad);
    const size_t count = m_request.buttons.size();
    if (key == Key::Enter || key == ' ') {
      answer(m_request.buttons[m_focused]);
    } else if (key == Key::Escape) {
      answer(escapeAnswer());
    } else if (key == Key::Tab || key == Key::Right || key == Key::Left) {
      const bool back = key == Key::Left || (static_cast<tKeyDownData*>(data)->keyCode & Modifier::Shift) != 0;
      // Adding count - 1 steps back without unsigned underflow: from 0 of 3, (0 + 2) % 3 gives 2.
      m_focused = (m_focused + (back ? count - 1 : 1)) % count;
      invalidateAll();
    }
    return true;
  }
  case EventType::KeyUp:
  case EventType::Text:
  case EventType::ModifiersChanged:
  case EventType::DeadKey: return true; // a modal dialog keeps its keys
  case EventType::MouseButton: {
    const auto* button = static_cast<tMouseButtonData*>(data);
    if (button->button != 1)
      return true;
    const int hit = buttonAt(button->x, button->y);
    // Actions 1 and 3 both count as a press; a press on a button focuses it, and a press elsewhere
    // clears m_pressed to -1.
    if (button->action == 1 || button->action == 3) {
      m_pressed = hit;
      if (hit >= 0) {
        m_focused = size_t(hit);
        invalidateAll();
      }
    } else if (button->action == 2) {
      // Answers only when the release lands on the same button the press hit, so dragging off a
      // button cancels the click.
      if (hit >= 0 && hit == m_pressed)
        answer(m_request.buttons[size_t(hit)]);
      m_pressed = -1;
    }
    return true;
  }
  default: return false;
  }
}

void MessageBoxDialog::drawIcon(int32_t x, int32_t y)
{
  uint32_t colour = 0xFF1E6FD9;
  const char* glyph = "i";
  // Information and any other icon keep the default colour and glyph; a question changes only the
  // glyph.
  switch (m_request.icon) {
  case Orbis::eIconError:
    colour = 0xFFD83B2D;
    glyph = "\xC3\x97";
    break;
  case Orbis::eIconWarning:
    colour = 0xFFE8A317;
    glyph = "!";
    break;
  case Orbis::eIconQuestion: glyph = "?"; break;
  default: break;
  }
  const int32_t r = kIconSize / 2;
  for (int32_t dy = -r; dy < r; ++dy) {
    for (int32_t dx = -r; dx < r; ++dx) {
      // Tests each pixel's centre (dx + 0.5, dy + 0.5) against radius r, with everything scaled by
      // 4 to stay in integers. With r = 16, the pixel at dx = 15, dy = 0 gives 961 + 1 = 962,
      // which is at most 1024, so it is filled.
      const int32_t d = (2 * dx + 1) * (2 * dx + 1) + (2 * dy + 1) * (2 * dy + 1);
      if (d <= 4 * r * r)
        m_canvas.fillRect(x + r + dx, y + r + dy, 1, 1, colour);
    }
  }
  m_font->drawText(m_canvas, Rect::fromSize(x, y, kIconSize, kIconSize), glyph, 0xFFFFFFFF, 0, 0);
}

void MessageBoxDialog::draw()
{
  m_canvas.fill(m_look.background);
  int32_t textLeft = kMargin;
  if (m_request.icon != Orbis::eIconNone) {
    drawIcon(kMargin, kMargin);
    textLeft += kIconSize + kMargin;
  }
  const int32_t lineHeight = std::max(m_font->lineHeight(), 1);
  for (size_t i = 0; i < m_lines.size(); ++i) {
    const Rect line =
        Rect::fromSize(textLeft, kMargin + int32_t(i) * lineHeight, m_client.width - textLeft - kMargin, lineHeight);
    m_font->drawText(m_canvas, line, m_lines[i], m_look.text, Font::eAlignLeft | Font::eAlignTop, 0);
  }
  for (size_t i = 0; i < m_request.buttons.size(); ++i) {
    const Rect r = buttonRect(m_client, m_request.buttons.size(), i);
    m_canvas.fillRect(r.left, r.top, r.width(), r.height(), m_look.buttonFace);
    const bool focused = i == m_focused;
    // The focused button gets a two-pixel frame in the focus colour; the others get one border
    // pixel.
    m_canvas.frameRect(r.left, r.top, r.width(), r.height(), focused ? m_look.focus : m_look.buttonBorder);
    if (focused)
      m_canvas.frameRect(r.left + 1, r.top + 1, r.width() - 2, r.height() - 2, m_look.focus);
    m_font->drawText(m_canvas, r, buttonLabel(m_request.buttons[i]), m_look.buttonText, 0, 0);
  }
}

void MessageBoxDialog::paint(DeviceContext* context)
{
  if (!context)
    return;
  // The canvas is reallocated only when its size differs from the client size, so repaints reuse
  // it.
  if (m_canvas.width() != uint32_t(m_client.width) || m_canvas.height() != uint32_t(m_client.height))
    m_canvas.allocate(uint32_t(m_client.width), uint32_t(m_client.height), true);
  if (!m_canvas.hasPixels())
    return;
  draw();
  context->present(m_canvas);
}

int presentMessageBoxDialog(const Orbis::tMessageBoxRequest& request)
{
  // The display belongs to the user-interface thread (the one that ran Init); another thread
  // gets the fallback of a box nobody can see.
  if (std::this_thread::get_id() != userInterfaceThread() || !platform()) {
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    // Answers with the button at defaultButton (a negative value means the first), or OK for an
    // empty set, without showing anything.
    return request.buttons.empty() ? int(Orbis::eOK) : request.buttons[size_t(std::max(0, request.defaultButton))];
  }
  MessageBoxDialog dialog(request);
  const int result = dialog.run();
  if (result >= 0)
    return result;
  // Reached when run could not create a window; the answer is the same as the fallback above.
  return request.buttons.empty() ? int(Orbis::eOK) : request.buttons[size_t(std::max(0, request.defaultButton))];
}

void rememberUserInterfaceThread()
{
  userInterfaceThread() = std::this_thread::get_id();
}

} // namespace Kelo::Facet::DETAIL
