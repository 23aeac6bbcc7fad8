#pragma once
// The catalogue of event types and the records that travel with them.
//
//   2                  event timer manager (TimerTick)
//   1000-1006          window: mouse
//   1100-1104          window: keyboard and text
//   1200-1202          window: commands and menus
//   1300-1399          drag and drop
//   10000-10006        application
//   1000000-1000015    window: lifecycle and geometry

#include "facet/geometry/Rect.h"
#include "facet/window/WindowState.h"

#include <cstdint>

namespace Kelo::Facet {

class EventTimerEntry;
class DeviceContext;

namespace EventType {
constexpr uint32_t TimerTick = 2;

constexpr uint32_t MouseFirst = 1000;
constexpr uint32_t MouseButton = 1000;
constexpr uint32_t MouseDrag = 1001;
constexpr uint32_t MouseMove = 1002;
constexpr uint32_t MouseWheel = 1003;
constexpr uint32_t MouseEnter = 1004;
constexpr uint32_t MouseLeave = 1005;
constexpr uint32_t RawMouseMotion = 1006;
constexpr uint32_t MouseLast = 1006;
constexpr uint32_t KeyboardFirst = 1100;
constexpr uint32_t KeyDown = 1100;
constexpr uint32_t KeyUp = 1101;
constexpr uint32_t Text = 1102;
constexpr uint32_t ModifiersChanged = 1103;
constexpr uint32_t DeadKey = 1104;
constexpr uint32_t KeyboardLast = 1104;
constexpr uint32_t Command = 1200;
constexpr uint32_t MenuItemUpdate = 1201;
constexpr uint32_t MenuUpdate = 1202;
constexpr uint32_t CommandsLast = 1202;
constexpr uint32_t DragDropFirst = 1300;
constexpr uint32_t DragOver = 1300;
constexpr uint32_t Drop = 1301;
constexpr uint32_t DragLeave = 1303;
constexpr uint32_t DragDropLast = 1399;

constexpr uint32_t AppActivated = 10000;
constexpr uint32_t AppDeactivated = 10001;
constexpr uint32_t QueryQuit = 10002;
constexpr uint32_t OpenFile = 10003;
constexpr uint32_t DisplayChanged = 10005;
constexpr uint32_t OpenUrl = 10006;

constexpr uint32_t WindowFirst = 1000000;
constexpr uint32_t WindowCreated = 1000000;
constexpr uint32_t WindowDestroyed = 1000001;
constexpr uint32_t WindowPaint = 1000002;
constexpr uint32_t WindowSize = 1000003;
constexpr uint32_t WindowRaised = 1000004;
constexpr uint32_t WindowActivated = 1000005;
constexpr uint32_t WindowDeactivated = 1000006;
constexpr uint32_t WindowCaptureLost = 1000007;
constexpr uint32_t WindowFocused = 1000008;
constexpr uint32_t WindowUnfocused = 1000009;
constexpr uint32_t WindowMinMaxQuery = 1000010;
constexpr uint32_t WindowZoomQuery = 1000011;
constexpr uint32_t WindowCloseRequest = 1000012;
constexpr uint32_t WindowAboutToShow = 1000013;
constexpr uint32_t WindowScaleChanged = 1000015;
constexpr uint32_t WindowLast = 1000015;
} // namespace EventType

// The command id that asks the application to quit.
constexpr uint32_t QuitCommand = 30002;

// TimerTick: the entry that fired and its interval; the event's source carries the period.
struct tTimerTickData {
  EventTimerEntry* entry;
  int32_t interval;
};

// QueryQuit: set allow to false to refuse the quit or close.
struct tQueryQuitData {
  bool allow = true;
};

// OpenFile: the path handed over by a second instance.
struct tOpenFileData {
  const char* path; // UTF-8
};

// Command (1200): the command id.
struct tCommandData {
  uint32_t command;
};

// Modifier state bits (ModifiersChanged and or-ed into key codes).
namespace Modifier {
constexpr uint32_t Shift = 0x10000000;
constexpr uint32_t Ctrl = 0x20000000;
constexpr uint32_t Alt = 0x40000000;
constexpr uint32_t CapsLock = 0x02000000;
constexpr uint32_t Windows = 0x01000000; // only reported together with one of the four above
constexpr uint32_t Mask = Shift | Ctrl | Alt | CapsLock | Windows;
} // namespace Modifier

// Key values in the low 24 bits of a key code; every other key is the upper-case character it
// produces in the current layout. Keypad keys carry Keypad.
namespace Key {
constexpr int32_t Escape = 1;
constexpr int32_t Backspace = 2;
constexpr int32_t Tab = 3;
constexpr int32_t Enter = 5;
constexpr int32_t Insert = 8;
constexpr int32_t Delete = 9;
constexpr int32_t Home = 10;
constexpr int32_t End = 11;
constexpr int32_t PageUp = 12;
constexpr int32_t PageDown = 13;
constexpr int32_t Up = 14;
constexpr int32_t Down = 15;
constexpr int32_t Left = 16;
constexpr int32_t Right = 17;
constexpr int32_t NumLock = 18;
constexpr int32_t F1 = 0x10001; // to F12 = 0x1000C
constexpr int32_t Keypad = 0x800000;
constexpr int32_t ValueMask = 0xFFFFFF;
} // namespace Key

// WindowPaint: the window's drawing context, valid for the call, and the rectangle to paint.
struct tPaintData {
  DeviceContext* context;
  Rect dirty;
};

// WindowSize: how the window is shown now.
struct tSizeData {
  eWindowState state;
};

// WindowMinMaxQuery: set the flags bits for the sizes given (client sizes).
struct tMinMaxData {
  enum eFlags : uint32_t {
    eMinimumGiven = 1u << 0, // minWidth and minHeight
    eMaximumGiven = 1u << 1, // maxWidth and maxHeight
  };
  uint32_t flags = 0;
  int32_t minWidth = 0, minHeight = 0;
  int32_t maxWidth = 0, maxHeight = 0;
};

// WindowZoomQuery: the client size to zoom to; 0 by 0 on entry.
struct tZoomSizeData {
  int32_t width = 0, height = 0;
};

// WindowCloseRequest: set allow to false to keep the window.
struct tCloseRequestData {
  bool allow = true;
};

// WindowScaleChanged: the new picture scale.
struct tScaleChangedData {
  float pictureScale;
};

// MouseButton.
struct tMouseButtonData {
  int32_t x, y; // logical client coordinates
  uint32_t modifiers;
  int32_t button; // 1 left, 2 right, 4 middle
  int32_t action; // 1 press, 2 release, 3 double click
};

// MouseDrag, MouseMove, MouseEnter, MouseLeave (x and y 0).
struct tMousePositionData {
  int32_t x, y;
  uint32_t modifiers;
};

// MouseWheel.
struct tMouseWheelData {
  int32_t x, y;
  uint32_t modifiers;
  int32_t delta;    // 120 per notch
  int32_t vertical; // 1, or 0 with Shift held (or for a sideways wheel)
};

// RawMouseMotion.
struct tRawMouseData {
  int32_t x, y; // the last logical position
  uint32_t modifiers;
  double dx, dy;
};

// KeyDown.
struct tKeyDownData {
  uint32_t keyCode; // key value, Keypad and modifiers
  int32_t physicalKey;
  bool firstPress; // false for an auto-repeat
};

// KeyUp.
struct tKeyUpData {
  uint32_t keyCode;
  int32_t physicalKey;
};

// Text and DeadKey: the UTF-8 text of one character, zero-terminated.
struct tTextData {
  const char* text;
};

// ModifiersChanged.
struct tModifiersData {
  uint32_t modifiers;
  uint32_t reserved; // 0
};

} // namespace Kelo::Facet
