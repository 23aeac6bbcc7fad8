#pragma once
// Everything that describes one simulated controller, and the command line that sets it.

#include "driver/Dfu.h"
#include "tools/vtr-device-sim/DfuStateMachine.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Kelo::DeviceSim {

struct tNoAnswerFault {
  enum class eWhen { eNever, eOnce, eAlways };
  eWhen when = eWhen::eNever;
  // The DFU request left unanswered; none means every DFU class request.
  std::optional<Driver::Dfu::eRequest> request;
  // Only once the unit has received this many data blocks of its current download.
  uint32_t fromBlock = 0;
};

struct UnitConfig {
  int model = 61;            // 49, 61 or 88 keys
  std::string serial;        // empty: "VTR<model>-0001"
  uint16_t release = 0x0180; // bcdDevice of the installed firmware
  std::string manufacturer = "Kelo";
  std::string product; // empty: "Vantor <model>"
  bool startInDfuMode = false;
  // The USB port the unit is plugged into ("1-2.3"), kept through every re-enumeration; empty:
  // the lowest free "1-N" on the bus when it is first plugged in.
  std::string portPath;
  std::chrono::milliseconds detachDelay{1000}; // off the bus after DETACH before coming back
  std::chrono::milliseconds rebootDelay{2000}; // off the bus while rebooting into run-time mode
  std::filesystem::path imageOut;              // where the received image goes; empty: a temporary file
  size_t requestLogLimit = 16384;              // requests kept for requestLog(); older ones go
  tDfuSettings dfu;

  // Faults of the bus side.
  bool neverReappear = false; // leaves the bus after DETACH and stays away
  bool accessDenied = false;  // on the bus, but the user may not open it (no udev rule)
  tNoAnswerFault noAnswer;
  // After an injected disconnect, plugged in again this much later, in DFU mode (a user who
  // pulls the cable mid-update and plugs the unit back in).
  std::optional<std::chrono::milliseconds> replugAfterDisconnect;

  uint16_t productId() const; // run-time product id of the model
  std::string serialNumber() const;
  std::string productName() const;
};

struct tSimOptions {
  std::filesystem::path busFolder; // empty: the default bus folder
  bool quiet = false;              // no log lines on standard output
  std::filesystem::path logFile;   // every log line is appended here too; empty: none
  bool logRequests = true;         // the log file and standard output get the per-request lines too
  int readyFd = -1;                // "ready\n" is written here once every unit is on the bus
  std::vector<UnitConfig> units;
};

// Parses the command line of vtr-device-sim (arguments without the program name). False with a
// message on an error. Each --model starts a new unit; the options after it describe that unit.
bool parseArguments(const std::vector<std::string>& arguments, tSimOptions& options, std::string& error);

// Parses one unit's options the same way ("--model 61 --fault error-at-block=5"); for tests.
bool parseUnit(const std::vector<std::string>& arguments, UnitConfig& unit, std::string& error);

const char* usageText();

} // namespace Kelo::DeviceSim
