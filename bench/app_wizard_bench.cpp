// The wizard's first full paint (sheet, style resolution, layout, every picture decoded, text)
// at 1x and 2x, and one step of the busy wheel, which must repaint only the wheel.
#include "app/SpinningProgressWheel.h"
#include "app/UpdateWizardMainWidget.h"
#include "facet/Init.h"
#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"
#include "trellis/Init.h"
#include "trellis/Pane.h"
#include "trellis/paint/BackgroundDrawingCanvas.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace Kelo {
namespace {

struct BenchModule : Facet::AppModule {
  bool init() override { return true; }
  void shutdown(bool) override {}
};
BenchModule module;

constexpr int32_t kWidth = 627;
constexpr int32_t kHeight = 335;

std::shared_ptr<UpdateWizardMainWidget> makeWizard()
{
  auto wizard = std::make_shared<UpdateWizardMainWidget>("VANTOR", "VTR", "VTR", "VTR Updater", "VANTOR UPDATER",
                                                         "\xC2\xA9 2026 Kelo", "3.24.0", "Firmware", "Device access",
                                                         "User interface", "Quality", "");
  wizard->setCallbacks([] { return true; },
                       [](Bridge2::USBDeviceInfo& info, std::string& installed, std::string& updater, bool& available) {
                         info.productId = 0x4C50;
                         info.serialNumber = "VT61-000123";
                         installed = "1.8.0";
                         updater = "1.8.7";
                         available = true;
                       });
  return wizard;
}

// The window's pane and canvas at `scale`, showing `wizard` after its first update and paint.
struct tWizardFrame {
  Trellis::Pane pane;
  Trellis::BackgroundDrawingCanvas canvas;

  tWizardFrame(float scale, const std::shared_ptr<UpdateWizardMainWidget>& wizard)
  {
    pane.setSize(kWidth, kHeight);
    canvas.setScale(scale);
    canvas.setSize({kWidth, kHeight});
    pane.setRootWidget(wizard, Trellis::InternedName("FirmwareUpdaterMainWidget"));
    pane.update();
    pane.paint(canvas, Facet::Region());
  }
};

// A fresh library each time, so that the sheet is compiled and every picture decoded again.
void BM_FirstPaint(benchmark::State& state)
{
  const float scale = float(state.range(0));
  for (auto _ : state) {
    Trellis::Init();
    Trellis::setStyleSheet("FirmwareUpdaterStyles.txt");
    {
      tWizardFrame frame(scale, makeWizard());
      benchmark::DoNotOptimize(frame.canvas.getPixels());
      // Tearing down the tree and the library is not part of the frame.
      state.PauseTiming();
    }
    Trellis::Exit();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same frame for a second wizard: sheet compiled and pictures decoded already, so this is
// style resolution, layout and painting alone.
void BM_WarmPaint(benchmark::State& state)
{
  const float scale = float(state.range(0));
  Trellis::Init();
  Trellis::setStyleSheet("FirmwareUpdaterStyles.txt");
  for (auto _ : state) {
    tWizardFrame frame(scale, makeWizard());
    benchmark::DoNotOptimize(frame.canvas.getPixels());
    state.PauseTiming();
    frame.pane.setRootWidget(nullptr);
    state.ResumeTiming();
  }
  Trellis::Exit();
}
BENCHMARK(BM_WarmPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One frame of the wheel during the transfer: two polls of the result cell, the update pass and
// the paint of what it collected.
void BM_WheelStep(benchmark::State& state)
{
  const float scale = float(state.range(0));
  Trellis::Init();
  Trellis::setStyleSheet("FirmwareUpdaterStyles.txt");
  {
    auto wizard = makeWizard();
    tWizardFrame frame(scale, wizard);
    wizard->onAction(); // UpdateAvailable → Updating
    frame.pane.update();
    frame.pane.paint(frame.canvas, Facet::Region());
    int64_t area = 0;
    for (auto _ : state) {
      wizard->onTimer();
      wizard->onTimer();
      const Facet::Region dirty = frame.pane.update();
      frame.pane.paint(frame.canvas, dirty);
      area = int64_t(dirty.bounds().width()) * dirty.bounds().height();
    }
    state.counters["dirty_px"] = double(area);
    state.counters["wheel_px"] = double(wizard->wheel()->getWidth() * wizard->wheel()->getHeight());
  }
  Trellis::Exit();
}
BENCHMARK(BM_WheelStep)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Kelo

int main(int argc, char** argv)
{
  ::setenv("KELO_FACET_PLATFORM", "headless", 1);
  Kelo::Facet::Init();
  auto* application = new Kelo::Facet::Application;
  Kelo::Facet::AppModule::current()->attachApplication(application);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Kelo::Facet::AppModule::current()->detachApplication();
  Kelo::Facet::Exit();
  return 0;
}
