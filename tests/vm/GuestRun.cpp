/*
 * Boots the test guest once and reports the outcome. It first checks that QEMU runs at all, then
 * has a tool build the guest image in the cache, then starts one bridge process per unit and waits
 * until each one reports its unit plugged in. Only after that does it start QEMU with one socket
 * chardev and usb-redir device per bridge, since QEMU connects to those sockets. The console, the
 * wall time and any failure reason fill the returned record, and the bridges are then stopped and
 * their output is stored by serial.
 */
#include "tests/vm/GuestRun.h"

#include "tests/tools/ToolProcess.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace Kelo::VmTests {

namespace {

using ToolTests::ToolProcess;

// Generous bounds against a hung child, never a measure of speed: fetching the packages, a boot
// under software emulation on a busy machine, a bridge's start.
constexpr std::chrono::seconds kImageLimit{900};
constexpr std::chrono::seconds kGuestLimit{840};
constexpr std::chrono::seconds kBridgeStartLimit{20};

// Rereads the process's whole standard output every 20 ms until the text appears or the limit
// passes; false means the text never showed up.
bool waitForText(const ToolProcess& process, const std::string& text, std::chrono::seconds limit)
{
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (process.standardOutput().find(text) != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

} // namespace

tGuestRun bootGuest(const std::filesystem::path& folder, const std::vector<tBridgedUnit>& units)
{
  tGuestRun run;
  std::string output, errors;
  // A failing "-version" run marks QEMU as unavailable, which lets callers tell a host without
  // QEMU apart from a guest failure.
  if (ToolTests::runTool(folder, KELO_QEMU, {"-version"}, &output, &errors) != 0) {
    run.qemuUnavailable = true;
    // KELO_QEMU must be a string literal here, since it is joined to the literals around it at
    // compile time.
    run.failure = "QEMU cannot start (" KELO_QEMU " -version failed: " + errors + ")";
    return run;
  }

  const std::filesystem::path image = std::filesystem::path(KELO_GUEST_CACHE) / "image";
  {
    ToolProcess make(folder, KELO_MAKE_GUEST_IMAGE,
                     {(std::filesystem::path(KELO_GUEST_CACHE) / "packages").string(), image.string(), KELO_UDEV_RULE,
                      KELO_GUEST_INIT, std::string("vtr-flash=") + KELO_VTR_FLASH,
                      std::string("vtr-devices=") + KELO_VTR_DEVICES,
                      std::string("vtr-usbfs-probe=") + KELO_USBFS_PROBE});
    // A nonzero result from the image tool ends the run before any bridge is started.
    if (make.wait(kImageLimit) != 0) {
      run.failure = "the guest image could not be made: " + make.standardError();
      return run;
    }
  }

  // "-no-reboot" together with "panic=-1" makes both a guest power-off and a kernel panic end QEMU
  // instead of restarting the guest, so the wait below can return.
  std::vector<std::string> qemu = {"-accel",     "tcg",
                                   "-m",         "256M",
                                   "-smp",       "1",
                                   "-nographic", "-no-reboot",
                                   "-net",       "none",
                                   "-kernel",    (image / "vmlinuz").string(),
                                   "-initrd",    (image / "initramfs.gz").string(),
                                   "-append",    "console=ttyS0 loglevel=3 panic=-1",
                                   "-device",    "qemu-xhci,id=xhci"};
  std::vector<std::unique_ptr<ToolProcess>> bridges;
  for (size_t i = 0; i < units.size(); ++i) {
    // Each bridge listens on its own socket in the folder, named by its index: unit0.sock,
    // unit1.sock and so on.
    const std::string socket = (folder / ("unit" + std::to_string(i) + ".sock")).string();
    std::vector<std::string> arguments = {"--listen", socket};
    arguments.insert(arguments.end(), units[i].options.begin(), units[i].options.end());
    bridges.push_back(std::make_unique<ToolProcess>(folder, KELO_BRIDGE, arguments));
    // The unit plugs in after the socket listens, so its plug line means the bridge is ready.
    if (!waitForText(*bridges.back(), "event=plug", kBridgeStartLimit)) {
      run.failure = "bridge for " + units[i].serial + " did not start: " + bridges.back()->standardError();
      return run;
    }
    const std::string id = "unit" + std::to_string(i);
    std::string chardev = "socket,id=", device = "usb-redir,chardev=";
    chardev.append(id).append(",path=").append(socket);
    device.append(id).append(",bus=xhci.0");
    // For i = 0 this adds "-chardev socket,id=unit0,path=<folder>/unit0.sock -device
    // usb-redir,chardev=unit0,bus=xhci.0", which puts the device on the xHCI controller declared
    // above.
    qemu.insert(qemu.end(), {"-chardev", chardev, "-device", device});
  }

  // Timing starts here, so neither the image build nor the bridge starts count toward wallSeconds.
  const auto started = std::chrono::steady_clock::now();
  ToolProcess guest(folder, KELO_QEMU, qemu);
  const int exitCode = guest.wait(kGuestLimit);
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  run.console = guest.standardOutput();
  // QEMU that cannot run here (no emulator for the machine, a device it lacks) exits before its
  // firmware writes anything; anything later is the guest's own failure.
  run.qemuUnavailable = run.console.empty();
  // The guest prints "@@vm done" once its scenarios are over, so a console without that line is
  // reported as a guest that stopped before finishing.
  if (run.qemuUnavailable)
    run.failure = "QEMU cannot start (exit code " + std::to_string(exitCode) + "): " + guest.standardError();
  else if (run.console.find("@@vm done") == std::string::npos)
    run.failure = "the guest did not finish its scenarios (QEMU exit code " + std::to_string(exitCode) + ")";
  // Here bridges has one entry per unit, because a bridge that failed to start returns earlier;
  // units that share a serial overwrite each other's log.
  for (size_t i = 0; i < units.size(); ++i) {
    bridges[i]->signal(SIGTERM); // a bridge also ends by itself once QEMU has gone
    bridges[i]->wait(std::chrono::seconds(10));
    run.bridgeLogs[units[i].serial] = bridges[i]->standardOutput() + bridges[i]->standardError();
  }
  return run;
}

} // namespace Kelo::VmTests
