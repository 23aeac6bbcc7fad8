// What USBDevice adds to a driver request: the per-thread context found under the shared lock and
// the result mapping. The reserved request is answered by the driver without reaching the device,
// so these loops measure Bridge2 and the driver's dispatch, not the bus. With several threads the
// context lookup of each request takes shared access only.

#include "bridge2/USBDevice.h"
#include "driver/DeviceHandle.h"
#include "driver/InterfaceRegistry.h"
#include "driver/RequestCodes.h"
#include "tools/vtr-device-sim/SimServer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace Kelo;

class BenchDevice : public Bridge2::USBDevice {
public:
  using USBDevice::deviceIoControl;
};

struct SimUnit {
  SimUnit()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelo-bridge2-bench-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    setenv("KELO_USB_SIM_DIR", (folder / "bus").c_str(), 1);
    server = std::make_unique<DeviceSim::SimServer>(folder / "bus");
    std::string error;
    server->start(error);
    server->addUnit(DeviceSim::UnitConfig{});
    Driver::InterfaceRegistry registry;
    const auto found = registry.present(Driver::eInterfaceClass::eKeloDfu);
    if (!found.empty())
      path = found.front().path;
  }
  ~SimUnit()
  {
    server.reset();
    std::filesystem::remove_all(folder);
    unsetenv("KELO_USB_SIM_DIR");
  }
  std::filesystem::path folder;
  std::unique_ptr<DeviceSim::SimServer> server;
  std::string path;
};

std::unique_ptr<SimUnit> unit;
std::unique_ptr<BenchDevice> device;
std::unique_ptr<Driver::DeviceHandle> handle;

void setUp(benchmark::State& state)
{
  if (state.thread_index() != 0)
    return;
  unit = std::make_unique<SimUnit>();
  device = std::make_unique<BenchDevice>();
  uint32_t error = 0;
  handle = Driver::DeviceHandle::open(unit->path, error);
  if (!device->open(unit->path) || !handle)
    state.SkipWithError("no simulated unit");
}

void tearDown(benchmark::State& state)
{
  if (state.thread_index() != 0)
    return;
  handle.reset();
  device.reset();
  unit.reset();
}

void usbDeviceRequest(benchmark::State& state)
{
  setUp(state);
  for (auto _ : state)
    if (device->deviceIoControl(Driver::kRequestReserved, nullptr, 0, nullptr, 0) != 0)
      state.SkipWithError("the reserved request did not count as success");
  tearDown(state);
}
BENCHMARK(usbDeviceRequest)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

// The same request straight on a driver handle, for the difference.
void driverHandleRequest(benchmark::State& state)
{
  setUp(state);
  uint32_t returned = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(handle->ioControl(Driver::kRequestReserved, nullptr, 0, nullptr, 0, returned));
  tearDown(state);
}
BENCHMARK(driverHandleRequest)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
