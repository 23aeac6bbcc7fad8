// Presenting the canvas of a window on a real X server: the whole 628 x 336 canvas and a
// 40 x 40 dirty rectangle, through an MIT-SHM segment and through XPutImage. Each present waits
// until the server has taken the pixels. Needs a display: run it under scripts/with-xvfb.
#include "facet/Init.h"
#include "facet/Platform.h"
#include "facet/draw/DeviceContextImpl.h"
#include "facet/picture/Picture.h"
#include "facet/window/WindowBase.h"
#include "facet/window/WindowImpl.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

using namespace Kelo::Facet;

namespace {
constexpr int32_t kWidth = 628;
constexpr int32_t kHeight = 336;

void presentRepeatedly(benchmark::State& state, bool sharedMemory, const Rect& dirty)
{
  ::setenv("KELO_FACET_PLATFORM", "x11", 1);
  ::setenv("KELO_FACET_XSHM", sharedMemory ? "1" : "0", 1);
  if (!Init() || std::strcmp(DETAIL::platform()->name(), "x11") != 0) {
    state.SkipWithError("no X display");
    Exit();
    return;
  }
  Picture canvas;
  canvas.allocate(kWidth, kHeight);
  for (uint32_t y = 0; y < canvas.height(); ++y)
    for (uint32_t x = 0; x < canvas.width(); ++x)
      canvas.row(y)[x] = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8;
  {
    WindowBase window;
    WindowCreationParameters parameters;
    parameters.flags = WindowCreationParameters::eSizeGiven | WindowCreationParameters::eClientSize;
    parameters.rect = {0, 0, kWidth, kHeight};
    window.create(parameters, eNormalWindow);
    window.setVisible(true);
    DeviceContextImpl* context = window.impl() ? window.impl()->context() : nullptr;
    if (!context) {
      state.SkipWithError("no window");
    } else {
      for (auto _ : state) {
        context->beginPaint(dirty, 1.0f, 1.0f);
        context->present(canvas);
        context->endPaint();
      }
      state.SetBytesProcessed(int64_t(state.iterations()) * dirty.width() * dirty.height() * 4);
    }
  }
  ::unsetenv("KELO_FACET_XSHM");
  Exit();
}

void BM_PresentFullCanvasShm(benchmark::State& state)
{
  presentRepeatedly(state, true, {0, 0, kWidth, kHeight});
}
void BM_PresentFullCanvasPutImage(benchmark::State& state)
{
  presentRepeatedly(state, false, {0, 0, kWidth, kHeight});
}
void BM_PresentDirty40x40Shm(benchmark::State& state)
{
  presentRepeatedly(state, true, Rect::fromSize(300, 150, 40, 40));
}
void BM_PresentDirty40x40PutImage(benchmark::State& state)
{
  presentRepeatedly(state, false, Rect::fromSize(300, 150, 40, 40));
}
// Square dirty rectangles of the side given, to find where shared memory starts to pay.
void BM_PresentSquareShm(benchmark::State& state)
{
  presentRepeatedly(state, true, Rect::fromSize(0, 0, int32_t(state.range(0)), int32_t(state.range(0))));
}
void BM_PresentSquarePutImage(benchmark::State& state)
{
  presentRepeatedly(state, false, Rect::fromSize(0, 0, int32_t(state.range(0)), int32_t(state.range(0))));
}
BENCHMARK(BM_PresentSquareShm)->Arg(64)->Arg(96)->Arg(128)->Arg(192)->Arg(256)->UseRealTime();
BENCHMARK(BM_PresentSquarePutImage)->Arg(64)->Arg(96)->Arg(128)->Arg(192)->Arg(256)->UseRealTime();
BENCHMARK(BM_PresentFullCanvasShm)->UseRealTime();
BENCHMARK(BM_PresentFullCanvasPutImage)->UseRealTime();
BENCHMARK(BM_PresentDirty40x40Shm)->UseRealTime();
BENCHMARK(BM_PresentDirty40x40PutImage)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
