// The fast pixel routines, compiled once per vector level from PixelKernelBodies.inc, and the
// choice of level.
#include "facet/picture/PixelKernels.h"

#include "facet/picture/PixelArithmetic.h"
#include "facet/picture/PixelRoutines.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// AVX2 needs GCC's per-function target switch; other compilers build the baseline only.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KELO_PIXEL_HAVE_AVX2 1
#else
#define KELO_PIXEL_HAVE_AVX2 0
#endif

namespace Kelo::Facet::DETAIL {

namespace Baseline {
namespace {
#define KELO_PIXEL_AVX2 0
#include "facet/picture/PixelKernelBodies.inc"
#undef KELO_PIXEL_AVX2
} // namespace
} // namespace Baseline

#if KELO_PIXEL_HAVE_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
namespace Avx2 {
namespace {
#define KELO_PIXEL_AVX2 1
#include "facet/picture/PixelKernelBodies.inc"
#undef KELO_PIXEL_AVX2
} // namespace
} // namespace Avx2
#pragma GCC pop_options
#endif

bool vectorLevelAvailable(eVectorLevel level)
{
  switch (level) {
  case eVectorLevel::eBaseline: return true;
  case eVectorLevel::eAvx2:
#if KELO_PIXEL_HAVE_AVX2
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
  }
  return false;
}

const tPixelKernels& pixelKernels(eVectorLevel level)
{
#if KELO_PIXEL_HAVE_AVX2
  if (level == eVectorLevel::eAvx2)
    return Avx2::kKernels;
#endif
  (void)level;
  return Baseline::kKernels;
}

const tPixelKernels& activePixelKernels()
{
  static const tPixelKernels& active =
      pixelKernels(vectorLevelAvailable(eVectorLevel::eAvx2) ? eVectorLevel::eAvx2 : eVectorLevel::eBaseline);
  return active;
}

} // namespace Kelo::Facet::DETAIL
