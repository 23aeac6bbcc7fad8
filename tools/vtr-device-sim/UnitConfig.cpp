/*
 * Turns the vtr-device-sim command line into a tSimOptions holding one UnitConfig per simulated
 * controller, and supplies the defaults that a unit's identity strings fall back to.
 * parseArguments walks the arguments once. Simulator-wide options are taken wherever they stand,
 * and every other option goes to unitOption, which writes into the unit most recently started by
 * --model. Values pass through number, which rejects any text that is not wholly a decimal integer
 * within the option's range, and --fault values go on to parseFault. Each parser stops at the
 * first bad argument, leaving a message in error and the options partly filled.
 */
#include "tools/vtr-device-sim/UnitConfig.h"

#include "driver/PortPath.h"
#include "driver/VendorIds.h"
#include "tools/vtr-device-sim/FirmwareRelease.h"

#include <charconv>

namespace Kelo::DeviceSim {

using Driver::Dfu::eRequest;
using Driver::Dfu::eStatus;

// Falls back to the family's base product id when the model has none of its own; --model already
// rejects such models, but a UnitConfig built in code can still hold one.
uint16_t UnitConfig::productId() const
{
  return Driver::modelProductId(model).value_or(Driver::kFamilyBaseProductId);
}

// With no serial given, model 61 yields "VTR61-0001", so every unit of one model left without
// --serial gets the same number.
std::string UnitConfig::serialNumber() const
{
  return serial.empty() ? "VTR" + std::to_string(model) + "-0001" : serial;
}

// With no --product given, model 49 yields "Vantor 49".
std::string UnitConfig::productName() const
{
  return product.empty() ? "Vantor " + std::to_string(model) : product;
}

// The text that main prints for --help and after every command-line error.
const char* usageText()
{
  return "usage: vtr-device-sim [--bus FOLDER] [--quiet] [--log FILE] [--ready-fd FD] --model 49|61|88 [unit options] "
         "[--model ... ]\n"
         "  --bus FOLDER               the sim bus folder (default $KELO_USB_SIM_DIR, else\n"
         "                             $XDG_RUNTIME_DIR/kelo-usb-sim)\n"
         "  --quiet                    no event lines on standard output\n"
         "  --log FILE                 append every event line to FILE as well (not through a symbolic\n"
         "                             link); only the latest lines are kept in memory\n"
         "  --no-request-lines         leave the line of each DFU request out of the output and the log\n"
         "  --ready-fd FD              write \"ready\" and a line break to descriptor FD and close it once every\n"
         "                             unit is on the bus; a simulator that cannot plug a unit closes it\n"
         "                             without writing and exits with status 1\n"
         "unit options:\n"
         "  --serial TEXT              serial number (default VTR<model>-0001)\n"
         "  --release X.Y.Z            installed release, bcdDevice (default 1.8.0)\n"
         "  --manufacturer TEXT        manufacturer string (default Kelo)\n"
         "  --product TEXT             product string (default Vantor <model>)\n"
         "  --port PATH                USB port path, as the kernel names it (default: the lowest free\n"
         "                             1-N on the bus); the unit keeps it when it enumerates again\n"
         "  --dfu-mode                 start in DFU mode\n"
         "  --transfer-size N          wTransferSize (default 4096; 0 and 8192 are accepted)\n"
         "  --poll-timeout MS          bwPollTimeout after each block (default 10)\n"
         "  --manifest-time MS         bwPollTimeout of the manifestation (default 200)\n"
         "  --detach-timeout MS        wDetachTimeOut (default 1000)\n"
         "  --manifestation-tolerant   set bitManifestationTolerant\n"
         "  --no-will-detach           clear bitWillDetach: wait for the host's reset\n"
         "  --detach-delay MS          time off the bus after DETACH (default 1000)\n"
         "  --reboot-delay MS          time off the bus while rebooting (default 2000)\n"
         "  --image-out FILE           keep each received image in FILE once checked; FILE must not exist\n"
         "                             (a file this simulator did not write is never replaced)\n"
         "  --strict                   do not answer polls that come before bwPollTimeout passed\n"
         "  --fault detach-refused     stall DETACH\n"
         "  --fault no-reappear        leave the bus after DETACH and never come back\n"
         "  --fault access-denied      on the bus, but the user may not open it (no udev rule)\n"
         "  --fault error-at-block=N[:STATUS]  report STATUS (default 3, errWRITE) after data block N (from 0)\n"
         "  --fault no-answer=once|always[:REQUEST][@N]  leave a DFU request unanswered (REQUEST: detach,\n"
         "                             dnload, getstatus, getstate, abort, clrstatus; default any), only\n"
         "                             once N data blocks of the download were received (default 0)\n"
         "  --fault disconnect-at-block=N  leave the bus when data block N (from 0) arrives (once)\n"
         "  --fault replug-after=MS    come back in DFU mode MS after an injected disconnect\n"
         "  --fault busy-forever-at-block=N  stay dfuDNBUSY after data block N (from 0)\n"
         "  --fault manifest-forever   never finish the manifestation\n"
         "  --fault reboot-release=X.Y.Z   reboot with this release whatever the image holds\n"
         "  --fault slow-reboot=MS     the same as --reboot-delay MS\n"
         "  --fault slow-check=MS      the image check after the last block takes at least MS\n"
         "The timing defaults model a real controller writing its flash: bwPollTimeout 10 ms after each\n"
         "4096-byte block makes the 383,541,248-byte payload (93,638 blocks) take about 17 minutes.\n"
         "make demo, the flashing benchmark and the end-to-end test use --poll-timeout 0, which leaves\n"
         "the transfer itself (well under a minute).\n";
}

namespace {

// Parses the whole text as a decimal long long and checks it against [low, high] before narrowing
// to T, so "300" fails a uint8_t range of 1..15 instead of wrapping. Empty text fails, and so do a
// leading '+', trailing characters such as "5ms" and values beyond long long; value is written
// only on success.
template <typename T> bool number(const std::string& text, T& value, T low, T high)
{
  long long parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size() || parsed < static_cast<long long>(low) ||
      parsed > static_cast<long long>(high))
    return false;
  value = static_cast<T>(parsed);
  return true;
}

// Maps the REQUEST names of --fault no-answer to DFU requests; any other spelling gives none, so
// the fault is rejected.
std::optional<eRequest> requestByName(const std::string& name)
{
  if (name == "detach")
    return eRequest::eDetach;
  if (name == "dnload")
    return eRequest::eDnload;
  if (name == "getstatus")
    return eRequest::eGetStatus;
  if (name == "getstate")
    return eRequest::eGetState;
  if (name == "abort")
    return eRequest::eAbort;
  if (name == "clrstatus")
    return eRequest::eClrStatus;
  return std::nullopt;
}

// Splits the fault at its first '=' into a name and a value. A repeated fault overwrites the
// fields set by the earlier one, and any failure sets error to "bad fault: " followed by the whole
// text.
bool parseFault(const std::string& fault, UnitConfig& unit, std::string& error)
{
  const size_t equals = fault.find('=');
  const std::string name = fault.substr(0, equals);
  // Without '=' the value is empty, so a bare "error-at-block" fails in number instead of meaning
  // block 0.
  const std::string value = equals == std::string::npos ? "" : fault.substr(equals + 1);
  auto bad = [&] {
    error = "bad fault: " + fault;
    return false;
  };
  if (name == "detach-refused" && value.empty()) {
    unit.dfu.detachRefused = true;
  } else if (name == "no-reappear" && value.empty()) {
    unit.neverReappear = true;
  } else if (name == "access-denied" && value.empty()) {
    unit.accessDenied = true;
  } else if (name == "error-at-block") {
    // "5:4" means block 5 with status 4. With no colon, substr(0, npos) takes the whole value and
    // errorStatus keeps whatever it held.
    const size_t colon = value.find(':');
    uint32_t block = 0;
    if (!number(value.substr(0, colon), block, 0u, 0xFFFFFFFEu))
      return bad();
    unit.dfu.errorAtBlock = block;
    if (colon != std::string::npos) {
      uint8_t status = 0;
      // Status 0 is refused and 15 is the highest accepted.
      if (!number(value.substr(colon + 1), status, uint8_t{1}, uint8_t{15}))
        return bad();
      unit.dfu.errorStatus = static_cast<eStatus>(status);
    }
  } else if (name == "no-answer") {
    // "once:dnload@5" gives when once, request dnload and fromBlock 5. fromBlock is reset first so
    // that a second no-answer fault without '@' does not keep an earlier count.
    const size_t at = value.find('@');
    unit.noAnswer.fromBlock = 0;
    if (at != std::string::npos && !number(value.substr(at + 1), unit.noAnswer.fromBlock, 0u, 0xFFFFFFFEu))
      return bad();
    // Everything before '@', or the whole value when there is none, holds WHEN and the optional
    // ":REQUEST".
    const std::string kind = value.substr(0, at);
    const size_t colon = kind.find(':');
    const std::string when = kind.substr(0, colon);
    if (when == "once")
      unit.noAnswer.when = tNoAnswerFault::eWhen::eOnce;
    else if (when == "always")
      unit.noAnswer.when = tNoAnswerFault::eWhen::eAlways;
    else
      return bad();
    // Reset so that a fault without ":REQUEST" means every request, even after an earlier fault
    // that named one.
    unit.noAnswer.request.reset();
    if (colon != std::string::npos) {
      unit.noAnswer.request = requestByName(kind.substr(colon + 1));
      if (!unit.noAnswer.request)
        return bad();
    }
  } else if (name == "disconnect-at-block") {
    uint32_t block = 0;
    if (!number(value, block, 0u, 0xFFFFFFFEu))
      return bad();
    unit.dfu.disconnectAtBlock = block;
  } else if (name == "replug-after") {
    uint32_t delay = 0;
    // Capped at 3,600,000 ms, one hour, like the other millisecond options.
    if (!number(value, delay, 0u, 3600000u))
      return bad();
    unit.replugAfterDisconnect = std::chrono::milliseconds(delay);
  } else if (name == "busy-forever-at-block") {
    uint32_t block = 0;
    if (!number(value, block, 0u, 0xFFFFFFFEu))
      return bad();
    unit.dfu.busyForeverAtBlock = block;
  } else if (name == "manifest-forever" && value.empty()) {
    unit.dfu.manifestForever = true;
  } else if (name == "reboot-release") {
    // The parsed release is stored before it is checked, so a bad release fails and also leaves
    // rebootRelease empty.
    unit.dfu.rebootRelease = parseRelease(value);
    if (!unit.dfu.rebootRelease)
      return bad();
  } else if (name == "slow-reboot") {
    uint32_t delay = 0;
    if (!number(value, delay, 0u, 3600000u))
      return bad();
    // Writes the same field as --reboot-delay, so whichever of the two comes last wins.
    unit.rebootDelay = std::chrono::milliseconds(delay);
  } else if (name == "slow-check") {
    // Parses straight into checkTimeMs; number leaves the field unchanged when the text is bad.
    if (!number(value, unit.dfu.checkTimeMs, 0u, 3600000u))
      return bad();
  } else {
    // Also reached by a value-less fault given a value, such as "manifest-forever=1".
    return bad();
  }
  return true;
}

// Applies the unit option at arguments[at] (and its value); false when it is not one.
bool unitOption(const std::vector<std::string>& arguments, size_t& at, UnitConfig& unit, std::string& error)
{
  const std::string& option = arguments[at];
  // Takes the next argument as the value and moves at onto it, so the caller's loop skips it. At
  // the end of the list it records "needs a value", which the callers below keep instead of
  // replacing it with invalid's message.
  auto value = [&](std::string& text) {
    if (at + 1 >= arguments.size()) {
      error = option + " needs a value";
      return false;
    }
    text = arguments[++at];
    return true;
  };
  auto invalid = [&](const std::string& text) {
    error = "bad value for " + option + ": " + text;
    return false;
  };
  std::string text;
  uint32_t milliseconds = 0;
  if (option == "--model") {
    // A missing value and an out-of-range or unknown model both fail here. error is still empty
    // only in the second case, because the callers clear it and stop at the first failure, and
    // that picks the "bad value" message. The model must be one the driver knows a product id for.
    if (!value(text) || !number(text, unit.model, 0, 1000) || !Driver::modelProductId(unit.model))
      return error.empty() ? invalid(text) : false;
  } else if (option == "--serial") {
    if (!value(unit.serial))
      return false;
    // A serial of 127 or more characters is rejected; an empty one keeps serialNumber's default.
    if (unit.serial.size() > 126)
      return invalid(unit.serial);
  } else if (option == "--port") {
    if (!value(text))
      return false;
    // The path is stored only after the driver's own port-path check accepts it.
    if (!Driver::isPortPath(text))
      return invalid(text);
    unit.portPath = text;
  } else if (option == "--release") {
    if (!value(text))
      return false;
    const auto release = parseRelease(text);
    if (!release)
      return invalid(text);
    unit.release = *release;
  } else if (option == "--manufacturer") {
    if (!value(unit.manufacturer))
      return false;
  } else if (option == "--product") {
    if (!value(unit.product))
      return false;
  } else if (option == "--dfu-mode") {
    unit.startInDfuMode = true;
  } else if (option == "--transfer-size") {
    // The full 16-bit range is accepted, so 0 and 8192 both pass as the usage text says.
    if (!value(text) || !number(text, unit.dfu.transferSize, uint16_t{0}, uint16_t{0xFFFF}))
      return error.empty() ? invalid(text) : false;
  } else if (option == "--poll-timeout") {
    // Limited to 0xFFFFFF ms, the most that the 3-byte bwPollTimeout field of a DFU status reply
    // can carry.
    if (!value(text) || !number(text, unit.dfu.pollTimeoutMs, 0u, 0xFFFFFFu))
      return error.empty() ? invalid(text) : false;
  } else if (option == "--manifest-time") {
    if (!value(text) || !number(text, unit.dfu.manifestTimeMs, 0u, 0xFFFFFFu))
      return error.empty() ? invalid(text) : false;
  } else if (option == "--detach-timeout") {
    // wDetachTimeOut is a 16-bit field, so the whole uint16_t range is allowed.
    if (!value(text) || !number(text, unit.dfu.detachTimeoutMs, uint16_t{0}, uint16_t{0xFFFF}))
      return error.empty() ? invalid(text) : false;
  } else if (option == "--manifestation-tolerant") {
    unit.dfu.manifestationTolerant = true;
  } else if (option == "--no-will-detach") {
    unit.dfu.willDetach = false;
  } else if (option == "--detach-delay") {
    if (!value(text) || !number(text, milliseconds, 0u, 3600000u))
      return error.empty() ? invalid(text) : false;
    unit.detachDelay = std::chrono::milliseconds(milliseconds);
  } else if (option == "--reboot-delay") {
    if (!value(text) || !number(text, milliseconds, 0u, 3600000u))
      return error.empty() ? invalid(text) : false;
    unit.rebootDelay = std::chrono::milliseconds(milliseconds);
  } else if (option == "--image-out") {
    if (!value(text))
      return false;
    // Only the path is stored here; main refuses to start when it already exists.
    unit.imageOut = text;
  } else if (option == "--strict") {
    unit.dfu.strict = true;
  } else if (option == "--fault") {
    if (!value(text))
      return false;
    // The fault parser's result and message become this option's.
    return parseFault(text, unit, error);
  } else {
    // Also where a simulator-wide option such as --bus ends up when given to parseUnit, which
    // knows only unit options.
    error = "unknown option: " + option;
    return false;
  }
  return true;
}

} // namespace

// Applies every argument to the one unit passed in. Unlike parseArguments it needs no leading
// --model and does not reset the unit, so the options add to whatever the unit already holds.
bool parseUnit(const std::vector<std::string>& arguments, UnitConfig& unit, std::string& error)
{
  error.clear();
  for (size_t at = 0; at < arguments.size(); ++at)
    if (!unitOption(arguments, at, unit, error))
      return false;
  return true;
}

// The options are not reset, so callers pass a fresh tSimOptions. Global options are matched first
// on every argument, so they may stand before, between or after units: "--model 61 --quiet --model
// 49" gives two units and quiet output.
bool parseArguments(const std::vector<std::string>& arguments, tSimOptions& options, std::string& error)
{
  error.clear();
  for (size_t at = 0; at < arguments.size(); ++at) {
    const std::string& option = arguments[at];
    if (option == "--bus") {
      if (at + 1 >= arguments.size()) {
        error = "--bus needs a value";
        return false;
      }
      options.busFolder = arguments[++at];
    } else if (option == "--quiet") {
      options.quiet = true;
    } else if (option == "--no-request-lines") {
      options.logRequests = false;
    } else if (option == "--log") {
      // Unlike --bus, an empty log name is refused, since an empty logFile means no log.
      if (at + 1 >= arguments.size() || arguments[at + 1].empty()) {
        error = "--log needs a value";
        return false;
      }
      options.logFile = arguments[++at];
    } else if (option == "--ready-fd") {
      if (at + 1 >= arguments.size()) {
        error = "--ready-fd needs a value";
        return false;
      }
      // 0, 1 and 2 are the simulator's own streams.
      if (!number(arguments[++at], options.readyFd, 3, 1 << 20)) {
        error = "bad value for --ready-fd: " + arguments[at];
        return false;
      }
    } else {
      // Each --model appends a default unit, which unitOption then fills, starting with the model
      // number itself.
      if (option == "--model")
        options.units.emplace_back();
      else if (options.units.empty()) {
        // A --help that reaches here produces an empty message instead of the ordering complaint.
        error = option == "--help" ? "" : "unit options come after --model: " + option;
        return false;
      }
      // at is passed by reference, so a value that unitOption consumes is skipped by this loop's
      // ++at.
      if (!unitOption(arguments, at, options.units.back(), error))
        return false;
    }
  }
  // An empty command line, or one with only simulator-wide options, ends here.
  if (options.units.empty()) {
    error = "no unit: give --model";
    return false;
  }
  return true;
}

} // namespace Kelo::DeviceSim
