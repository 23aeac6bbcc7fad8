#pragma once
// Process-wide diagnostics: the application name, levelled report messages and tagged trace lines.
// Both end up in the debug output (DebugOutput.h); the system keeps no log file.

#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Orbis {

// The application name: "Kelomark" until Init_Orbis replaces it; at most 255 characters.
const std::string& applicationName();
// Sets the name (an absent name gives the empty text), cut to 255 bytes without splitting a
// UTF-8 sequence. Written only during initialisation, before other threads start.
void setApplicationName(const char* name);

// A message of level L is reported only when reportThreshold <= L. Callers test this (and for
// level 1 the channel list) before calling reportMessage; the function itself does not.
extern int reportThreshold;
// Sorted channel names whose level-1 messages may be reported.
extern std::vector<std::string> reportChannels;

// True when a message of this level and channel passes the threshold and, for level 1, the
// channel list.
bool reportEnabled(int level, std::string_view channel);

// Formats with printf rules into 1024 bytes (longer text is cut to 1023 characters) and passes
// the text to the debug output when one is attached; otherwise it goes nowhere.
void reportMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Null, empty and '+'-prefixed tags are enabled; no other tag list is configured.
bool traceEnabled(const char* tag);
// One line: "<tag>: <text>\n" (tag less a leading '+' or '-'; no prefix when that is empty).
void trace(const char* tag, std::string_view text);

} // namespace Kelo::Orbis
