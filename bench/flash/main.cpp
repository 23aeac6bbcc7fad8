// vtr-flash-bench: sends the firmware image embedded in this executable to a simulated controller
// waiting in DFU mode and reports the wall time, blocks per second, host CPU time per block and
// the process's peak resident memory (whole, and the part that is file pages of the image).
//
//   vtr-flash-bench [--size BYTES]     (only the first BYTES of the image; default all of it)
#include "app/Payload.h"
#include "app/VTRUpdaterUpgradeLogic.h"
#include "driver/Dfu.h"
#include "orbis/MappedPages.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

using namespace Kelo;

namespace {
// Resident set figures of this process from /proc/self/status, in KiB.
struct tResident {
  long total = 0, anonymous = 0, file = 0;
};

tResident resident()
{
  tResident result;
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  std::string unit;
  while (status >> key) {
    if (key == "VmRSS:" || key == "RssAnon:" || key == "RssFile:") {
      status >> value >> unit;
      (key == "VmRSS:" ? result.total : key == "RssAnon:" ? result.anonymous : result.file) = value;
    } else {
      std::getline(status, unit);
    }
  }
  return result;
}

double cpuSeconds()
{
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
  uint64_t limit = UINT64_MAX;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      limit = std::strtoull(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: vtr-flash-bench [--size BYTES]\n");
      return 2;
    }
  }
  const auto payload = locatePayload();
  if (!payload) {
    std::fprintf(stderr, "vtr-flash-bench: no payload in this executable\n");
    return 1;
  }
  const uint32_t size = uint32_t(std::min<uint64_t>(payload->size, limit));

  VTRUpdaterUpgradeLogic logic;
  if (!logic.scanForDevice() || logic.device().protocol() != Driver::Dfu::kProtocolDfuMode) {
    std::fprintf(stderr, "vtr-flash-bench: no simulated controller in DFU mode on the bus\n");
    return 1;
  }
  Bridge2::DFUDevice& device = logic.device();
  const uint32_t transferSize = device.transferSize();

  std::atomic<bool> done{false};
  tResident peak;
  std::thread sampler([&] {
    while (!done) {
      const tResident now = resident();
      peak.total = std::max(peak.total, now.total);
      peak.anonymous = std::max(peak.anonymous, now.anonymous);
      peak.file = std::max(peak.file, now.file);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  const tResident before = resident();
  const double cpuBefore = cpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  auto lastData = start;
  device.setSentBytesHandler([&](const uint8_t* begin, size_t length) {
    // From the start, as the updater does: faults map pages behind them in released stretches.
    Orbis::releaseMappedPages(payload->data, size_t(begin - payload->data) + length);
    lastData = std::chrono::steady_clock::now();
  });
  Bridge2::DFUStatus status;
  const bool ok = device.download(payload->data, size, status);
  const auto end = std::chrono::steady_clock::now();
  const double cpu = cpuSeconds() - cpuBefore;
  done = true;
  sampler.join();

  const uint64_t blocks = (uint64_t(size) + transferSize - 1) / transferSize;
  const double dataSeconds = std::chrono::duration<double>(lastData - start).count();
  const double totalSeconds = std::chrono::duration<double>(end - start).count();
  std::printf("image bytes          %u\n", size);
  std::printf("transfer size        %u\n", transferSize);
  std::printf("blocks               %llu\n", static_cast<unsigned long long>(blocks));
  std::printf("download result      %s (status %d)\n", ok ? "ok" : "failed", int(status.bStatus));
  std::printf("data phase           %.2f s (%.0f blocks/s, %.1f MB/s)\n", dataSeconds,
              dataSeconds > 0 ? double(blocks) / dataSeconds : 0.0, dataSeconds > 0 ? size / dataSeconds / 1e6 : 0.0);
  std::printf("whole download       %.2f s (with the manifestation wait)\n", totalSeconds);
  std::printf("host CPU             %.2f s, %.1f us per block\n", cpu, blocks ? cpu * 1e6 / double(blocks) : 0.0);
  std::printf("resident before      %ld KiB\n", before.total);
  std::printf("peak resident        %ld KiB (anonymous %ld KiB, image file pages %ld KiB)\n", peak.total,
              peak.anonymous, peak.file);
  return ok || limit != UINT64_MAX ? 0 : 1;
}
