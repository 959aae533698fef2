// Cost of one fusion step with both paths, calibrations and the compass on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "sensor/fusion/fusion_lib.h"

namespace {

void SetUpLibrary() {
  fusion_lib_set_hw_ids(0x61000801, 0x6D010D00);
  fusion_lib_init();
  fusion_lib_enable_acc_filter(1);
  fusion_lib_set_acc_adaptive_filter(20, 4);
  fusion_lib_enable_mag_filter(1);
  fusion_lib_set_mag_adaptive_filter(20, 5);
  fusion_lib_set_acc_mode(2);
  fusion_lib_set_acc_calib_mode(2);
  fusion_lib_set_mag_mode(2);
  fusion_lib_set_mag_calib_mode(2);
  fusion_lib_set_acc_rate(2);
  fusion_lib_set_mag_rate(2);
  fusion_lib_enable_compass(1);
}

// A device turning slowly: every step has data for both sensors and runs
// both calibration steps.
void BM_FusionProcess(benchmark::State& state) {
  SetUpLibrary();
  int16_t acc[3], mag[3];
  int32_t t = 0;
  int i = 0;
  for (auto _ : state) {
    float a = 0.05f * static_cast<float>(i % 2000);
    acc[0] = static_cast<int16_t>(60 * std::sin(a));
    acc[1] = static_cast<int16_t>(60 * std::cos(a));
    acc[2] = 250;
    mag[0] = static_cast<int16_t>(200 + 150 * std::cos(a));
    mag[1] = static_cast<int16_t>(-120 + 150 * std::sin(a));
    mag[2] = static_cast<int16_t>(80 + 100 * std::sin(0.3f * a));
    benchmark::DoNotOptimize(fusion_lib_process(t, acc, mag, 0, 0));
    t = (t + 100) % 1000000000;
    ++i;
  }
  int16_t o[3];
  fusion_lib_get_orientation(o);
  benchmark::DoNotOptimize(o);
}
BENCHMARK(BM_FusionProcess);

// A step between sensor intervals: only the rate gates run.
void BM_FusionProcessIdle(benchmark::State& state) {
  SetUpLibrary();
  const int16_t acc[3] = {0, 0, 256}, mag[3] = {100, 50, -200};
  fusion_lib_process(0, acc, mag, 0, 0);
  for (auto _ : state) benchmark::DoNotOptimize(fusion_lib_process(1, acc, mag, 0, 0));
}
BENCHMARK(BM_FusionProcessIdle);

}  // namespace
