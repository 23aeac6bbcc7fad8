#pragma once
// The debug output channel: what a debugger attached to the process would see.
// Here it is standard error, used only when a tracer is attached (TracerPid in /proc/self/status)
// or KELO_DEBUG_OUTPUT=1 is set; otherwise text sent to it goes nowhere.

#include <functional>
#include <string_view>

namespace Kelo::Orbis {

// True when a tracer is attached or KELO_DEBUG_OUTPUT=1 is set (or a capture is installed).
bool debugOutputAttached();

// Sends text to the debug output when it is attached; does nothing otherwise.
void outputDebugString(std::string_view text);

// Installs a capture that receives every debug output text instead of standard error and makes
// the output count as attached; an empty function removes it. For tests.
void setDebugOutputCapture(std::function<void(std::string_view)> capture);

} // namespace Kelo::Orbis
