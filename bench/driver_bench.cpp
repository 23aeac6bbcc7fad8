// Round trips through the driver stand-in to a simulated controller served in-process: one
// short request, and one DFU block (DNLOAD of 4096 bytes and the GETSTATUS that follows), which
// bounds how fast a download can go over the sim bus.

#include "driver/DeviceHandle.h"
#include "driver/Dfu.h"
#include "driver/InterfaceRegistry.h"
#include "driver/RequestCodes.h"
#include "tools/vtr-device-sim/SimServer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace Kelo;

// Owns one simulated controller for a benchmark run: a temporary folder holding the sim bus, the
// in-process server serving it, and a handle to the first DFU interface the registry finds, which
// stays null when none appears.
struct SimBench {
  SimBench()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelo-driver-bench-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    // The variable points at this folder's bus before the server is made and before the registry
    // looks for interfaces.
    setenv("KELO_USB_SIM_DIR", (folder / "bus").c_str(), 1);
    server = std::make_unique<DeviceSim::SimServer>(folder / "bus");
    std::string error;
    server->start(error);
    DeviceSim::UnitConfig config;
    // The unit starts in DFU mode with no poll delay and an image limit of 2^40, so a run of any
    // length can keep sending blocks without waiting or reaching the limit.
    config.startInDfuMode = true;
    config.dfu.pollTimeoutMs = 0;
    config.dfu.largestImage = uint64_t{1} << 40;
    server->addUnit(config);
    Driver::InterfaceRegistry registry;
    const auto found = registry.present(Driver::eInterfaceClass::eKeloDfu);
    uint32_t code = 0;
    if (!found.empty())
      handle = Driver::DeviceHandle::open(found.front().path, code);
  }
  ~SimBench()
  {
    // The handle is closed before the server stops, and the folder is removed only after both are
    // gone.
    handle.reset();
    server.reset();
    std::filesystem::remove_all(folder);
    unsetenv("KELO_USB_SIM_DIR");
  }
  std::filesystem::path folder;
  std::unique_ptr<DeviceSim::SimServer> server;
  std::unique_ptr<Driver::DeviceHandle> handle;
};

void getState(benchmark::State& state)
{
  // Each benchmark builds its own unit outside the timed loop, so setup and teardown are not
  // measured.
  SimBench bench;
  if (!bench.handle) {
    state.SkipWithError("no simulated unit");
    return;
  }
  uint8_t reply = 0;
  uint32_t returned = 0;
  for (auto _ : state)
    if (bench.handle->ioControl(Driver::kRequestDfuGetState, nullptr, 0, &reply, 1, returned) != 0)
      state.SkipWithError("GETSTATE failed");
}
BENCHMARK(getState)->UseRealTime();

void downloadBlock(benchmark::State& state)
{
  SimBench bench;
  if (!bench.handle) {
    state.SkipWithError("no simulated unit");
    return;
  }
  auto block = std::make_unique<Driver::tDfuBlock>();
  block->wLength = 4096;
  Driver::Dfu::tStatusRecord status;
  uint32_t returned = 0;
  uint32_t number = 0;
  for (auto _ : state) {
    // The cast wraps the block number at 65536; each iteration sends the next one.
    block->wBlockNum = static_cast<uint16_t>(number++);
    // A block counts only when DNLOAD and GETSTATUS both return 0 and the device is back in
    // dfuDNLOAD-IDLE; otherwise the run is marked as an error and the loop stops.
    if (bench.handle->ioControl(Driver::kRequestDfuDnload, block.get(), sizeof *block, nullptr, 0, returned) != 0 ||
        bench.handle->ioControl(Driver::kRequestDfuGetStatus, nullptr, 0, &status, sizeof status, returned) != 0 ||
        status.bState != static_cast<uint8_t>(Driver::Dfu::eState::eDfuDnloadIdle)) {
      state.SkipWithError("block refused");
      break;
    }
  }
  // Each iteration moves wLength bytes, so 1000 iterations report 4,096,000 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * block->wLength);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(downloadBlock)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
