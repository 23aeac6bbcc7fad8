// vtr-flash: updates a Vantor controller from the command line, step by step as the updater's
// window does: scan, identity and revisions, switch to update mode, the worker's download, the
// result, then one-second rescans until the unit is back with the new release.
//
// Exit codes: 0 updated (or already up to date), 1 the unit came back with another release or
// did not come back, 2 no controller, 3 could not enter update mode, 4 the update failed (the
// printed code is the updater's: -1 not in update mode, -2 download failed, -3 payload missing).
#include "app/RevisionText.h"
#include "app/VTRUpdaterUpgradeLogic.h"
#include "orbis/Clock.h"
#include "orbis/MessageBox.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

using namespace Kelo;

namespace {
constexpr int kRebootSteps = 300;

void step(const char* text)
{
  std::printf("vtr-flash: %s\n", text);
  std::fflush(stdout);
}

// Questions go to the terminal; without one the safe answer is No.
int askOnTerminal(const Orbis::tMessageBoxRequest& request)
{
  std::printf("%s [y/N] ", request.text.c_str());
  std::fflush(stdout);
  if (!::isatty(STDIN_FILENO)) {
    std::printf("n (no terminal)\n");
    return Orbis::eNo;
  }
  std::string answer;
  std::getline(std::cin, answer);
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y') ? Orbis::eYes : Orbis::eNo;
}

void usage()
{
  std::printf("usage: vtr-flash [--force]\n"
              "Updates the connected Vantor controller to firmware %s.\n"
              "  --force   update even when the controller already has this release\n",
              revisionText(VTRUpdaterUpgradeLogic::updaterFirmwareRevision).c_str());
}
} // namespace

int main(int argc, char** argv)
{
  bool force = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--force") == 0) {
      force = true;
    } else {
      usage();
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }
  Orbis::setMessageBoxPresenter(askOnTerminal);

  VTRUpdaterUpgradeLogic logic;
  step("looking for a controller");
  if (!logic.scanForDevice()) {
    step("no controller found");
    return 2;
  }

  Bridge2::USBDeviceInfo info;
  std::string installed, updater;
  bool updateAvailable = false;
  logic.getDeviceInfo(info, installed, updater, updateAvailable);
  std::printf("vtr-flash: found %s, serial number %s, firmware %s (this updater carries %s)\n",
              info.product.empty() ? "a controller" : info.product.c_str(), info.serialNumber.c_str(),
              installed.c_str(), updater.c_str());
  if (!updateAvailable && !force) {
    step("the controller is up to date");
    return 0;
  }

  step("switching the controller to update mode");
  if (!logic.rebootIntoUpdateMode()) {
    step("the controller did not enter update mode: power-cycle it and run vtr-flash again");
    return 3;
  }
  std::printf("vtr-flash: in update mode, transfer size %u\n", unsigned(logic.device().transferSize()));

  step("sending the firmware (do not disconnect the controller)");
  VTRUpdaterUpgradeLogic::ResultCell result{VTRUpdaterUpgradeLogic::eRunning};
  const auto started = std::chrono::steady_clock::now();
  if (!logic.startUpdate(result)) {
    std::printf("vtr-flash: the update failed, error %d\n", result.load());
    return 4;
  }
  while (result.load() == VTRUpdaterUpgradeLogic::eRunning)
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (result.load() < 0) {
    std::printf("vtr-flash: the update failed, error %d\n", result.load());
    return 4;
  }
  std::printf("vtr-flash: transfer finished after %.1f s\n", seconds);

  for (int waited = 0;; ++waited) {
    if (logic.scanForDevice()) {
      logic.getDeviceInfo(info, installed, updater, updateAvailable);
      std::printf("vtr-flash: the controller is back with firmware %s\n", installed.c_str());
      if (installed == updater) {
        step("update successful");
        return 0;
      }
      std::printf("vtr-flash: the update failed, error %d\n", result.load());
      return 1;
    }
    if (waited == 0)
      step("Update successful, waiting for reboot...");
    if (waited >= kRebootSteps) {
      const int answer = Orbis::showMessageBox(
          "Your device is taking a long time to reconnect, would you like to try for another 5 min?\u201C", 2, 7,
          0, nullptr);
      if (answer != Orbis::eYes) {
        std::printf("vtr-flash: the update failed, error %d\n", result.load());
        return 1;
      }
      waited = 0;
    }
    Orbis::Clock::sleepFor(std::chrono::seconds(1));
  }
}
