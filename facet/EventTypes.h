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

#include <cstdint>

namespace Kelo::Facet {

class EventTimerEntry;

namespace EventType {
constexpr uint32_t TimerTick = 2;

constexpr uint32_t MouseFirst = 1000;
constexpr uint32_t MouseLast = 1006;
constexpr uint32_t KeyboardFirst = 1100;
constexpr uint32_t KeyboardLast = 1104;
constexpr uint32_t Command = 1200;
constexpr uint32_t CommandsLast = 1202;
constexpr uint32_t DragDropFirst = 1300;
constexpr uint32_t DragDropLast = 1399;

constexpr uint32_t AppActivated = 10000;
constexpr uint32_t AppDeactivated = 10001;
constexpr uint32_t QueryQuit = 10002;
constexpr uint32_t OpenFile = 10003;
constexpr uint32_t DisplayChanged = 10005;
constexpr uint32_t OpenUrl = 10006;

constexpr uint32_t WindowFirst = 1000000;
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

} // namespace Kelo::Facet
