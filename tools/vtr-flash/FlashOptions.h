#pragma once
// vtr-flash's command line.

#include <string>
#include <vector>

namespace Kelo::Flash {

struct tFlashOptions {
  bool force = false; // update even when the unit already has the carried release
  bool list = false;  // list the units and stop
  bool json = false;  // a JSON report on standard output; the steps go to standard error
  bool yes = false;   // answer Yes when asked whether to wait longer for the reboot
  bool help = false;
  bool version = false;
  bool all = false; // every connected unit (that --serial or --path match, when given)
  // Units by serial number and by USB port path ("1-2.3"); without them and --all, the unit
  // reported last. Several of them update those units in parallel.
  std::vector<std::string> serials;
  std::vector<std::string> portPaths;
};

// Parses the arguments (without the program name). False with a message when one is not
// understood.
bool parseFlashOptions(const std::vector<std::string>& arguments, tFlashOptions& options, std::string& error);

// The --help text.
std::string usageText();

} // namespace Kelo::Flash
