/*
 * Turns raw accelerometer and magnetometer samples into calibrated vectors, calibration state,
 * orientation and optional motion outputs. Setters and getters work on one static context, and
 * fusion_lib_process advances it by one time step. Chip variants are chosen by id first,
 * fusion_lib_init then builds the context from them, and the mode setters switch the sensor paths
 * on. Within a step data flows from scaling and axis remapping through offset removal to the
 * filters, then to calibration, compass and virtual gyroscope. Some setters overwrite what others
 * wrote, so the order of configuration calls matters.
 */
#include "sensor/fusion/fusion_lib.h"

#include <stddef.h>

#include <initializer_list>

#include "sensor/fusion/fusion_context.h"

namespace tilfusion {

// The three rate tables share one index. Index 2, the default, means a 100 ms interval; a lower
// index is a slower rate, which the latch choice in fusion_lib_process relies on.
const int32_t kRateIntervalMs[kRateCount] = {1000, 200, 100, 50, 40, 20, 10, 5};
const uint8_t kRateBandwidth[kRateCount] = {0, 0, 0, 1, 1, 2, 3, 4};
// Coefficient for the smoothing filters, loaded by the rate setters. A larger value gives the old
// output more weight.
const float kRateSmoothing[kRateCount] = {0, 0, 0, 0, 0, 0.35f, 0.55f, 0.7f};

namespace {

constexpr uint32_t kVersion = 0x03020A00;
constexpr char kType = 'C';
constexpr char kBanner[] = "tilfusion compass fusion and calibration 3.2.10";

constexpr int kAccVariants = 6;
constexpr int kMagVariants = 2;
constexpr int kAccRanges = 4;
constexpr int kAccModes = 4;
constexpr int kMagModes = 5;
constexpr int kFilterLevels = 4;

// Variants count from 1, so the lookup can use 0 for an id that is not in the table.
struct IdVariant {
  uint32_t id;
  uint8_t variant;
};

constexpr IdVariant kAccIds[] = {
    {0x61000800, 2}, {0x61000801, 2}, {0x61000A00, 1}, {0x61000A01, 1},
    {0x61030A00, 1}, {0x61000C00, 3}, {0x61030C00, 3}, {0x61030C01, 3},
    {0x61030C02, 3}, {0x61000E00, 4}, {0x61030A01, 6}, {0x61030A02, 5},
    {0x61030A03, 5},
};
constexpr IdVariant kMagIds[] = {
    {0x6D030D00, 1}, {0x6D030D01, 1}, {0x6D030D02, 1}, {0x6D030D03, 1},
    {0x6D030D04, 1}, {0x6D030D05, 1}, {0x6D030D06, 2}, {0x6D010D00, 2},
};

// Counts per g at range 0. Each range step doubles the milli-g per count, so 256 counts per g
// gives 3.90625 mg per count at range 0 and 15.625 at range 2.
constexpr int32_t kAccCountsPerG[kAccVariants] = {256, 256, 1024, 4096, 256, 256};
// Lower and upper bound in milli-g, in that order; acccal_set_window takes the upper one first.
constexpr int16_t kAccWindow[kAccVariants][2] = {
    {800, 1200}, {800, 1250}, {850, 1200}, {850, 1200}, {800, 1250}, {800, 1200}};
// Limits per axis in microtesla. With the scale of 4 units per microtesla, 1300 becomes 5200 field
// units.
constexpr int32_t kMagLimitsUt[kMagVariants][3] = {{1000, 1000, 1000},
                                                   {1300, 1300, 2500}};
// Base noise by variant and mode, multiplied by a rate factor from kAccRateNoise. Mode 3 has base
// 0, so its threshold is 0 at each rate.
constexpr int32_t kAccModeNoise[kAccVariants][kAccModes] = {
    {18, 14, 10, 0}, {19, 15, 12, 0}, {16, 12, 8, 0},
    {15, 11, 7, 0},  {19, 15, 11, 0}, {18, 14, 10, 0}};
constexpr int32_t kAccRateNoise[2][kRateCount] = {{1, 1, 1, 2, 2, 3, 4, 4},
                                                  {1, 1, 1, 1, 2, 2, 3, 3}};
constexpr int32_t kMagModeNoise[kMagModes] = {13, 11, 7, 5, 11};
constexpr uint8_t kAccAdaptiveThreshold[kAccRanges] = {10, 5, 3, 2};
// Each pair is c0 and k, and both compass filters receive the same pair.
constexpr float kCompassLevel[kFilterLevels][2] = {
    {0.3f, 0.3f}, {0.3f, 0.25f}, {0.4f, 0.3f}, {0.6f, 0.36f}};

FusionContext g_ctx;
// The detected variants live outside the context, so fusion_lib_init can rebuild the context again
// and again without a new id lookup.
uint8_t g_hw_acc_variant = 0;
uint8_t g_hw_mag_variant = 0;

// The setters call their hooks without testing for null, so this stands in until a real hook is
// installed.
void no_hook(uint8_t) {}

// Changes only the coefficients; the noise thresholds of the two filters stay as they are.
void set_compass_level(FusionContext* c, uint8_t level) {
  c->compass_level = level;
  for (DynamicFilter* f : {&c->compass.acc_filter, &c->compass.mag_filter}) {
    f->c0 = kCompassLevel[level][0];
    f->k = kCompassLevel[level][1];
  }
}

// With kTimeReset stored, the next step passes the rate gate whatever its time, so a new mode or
// rate takes effect at once instead of after the rest of the old interval.
void reset_acc_times(FusionContext* c) {
  c->acc_last_data = kTimeReset;
  c->acc_last_calib = kTimeReset;
}

void reset_mag_times(FusionContext* c) {
  c->mag_last_data = kTimeReset;
  c->mag_last_calib = kTimeReset;
}

Vec3 vec_of(const int16_t v[3]) { return Vec3{v[0], v[1], v[2]}; }

// Adds one quaternion to the history, but only on a step that latched new samples, has a real
// previous accelerometer sample, shows movement and has an undisturbed field. Otherwise filters,
// angles and history stay untouched.
void virtual_gyro_step(FusionContext* c, int16_t spread, bool disturbed) {
  if (!c->vgyro_enable || !c->vgyro_ready || !c->vgyro_prev_valid) return;
  // A spread of exactly 10 still counts as rest; 11 is the smallest value that lets the step run.
  if (disturbed || spread <= 10) return;
  CompassState* g = &c->vgyro;
  // The previous accelerometer sample is paired with the current magnetometer sample, as in the
  // compass step.
  dynamic_update(&g->acc_filter, c->vgyro_prev_acc, spread, 2);
  dynamic_update(&g->mag_filter, c->vgyro_mag, spread, 2);
  Vec3 a = dynamic_output(&g->acc_filter);
  Vec3 h = tilt_compensate(a, dynamic_output(&g->mag_filter));
  g->quat = quat_from_acc_mag(a, h, false);
  g->angles = orient_compute(a, h, false);
  // The order w, x, y, z fixes the rows of vgyro_hist: row 0 is the history of w, with the newest
  // value in the last column.
  const int16_t q[4] = {g->quat.w, g->quat.x, g->quat.y, g->quat.z};
  for (int i = 0; i < 4; ++i)
    shift_in16(c->vgyro_hist[i], 0, kVirtualGyroHistory, q[i]);
}

}  // namespace

FusionContext* fusion_context() { return &g_ctx; }

// Converts counts to milli-g at the current range, for example 256 * 3.90625 = 1000. Results
// beyond 16 bits saturate, because a wrapped value would flip the sign of the acceleration.
Vec3 scale_acc(Vec3 raw) {
  float s = g_ctx.mg_per_lsb;
  return Vec3{sat16(round_half(raw.x * s)), sat16(round_half(raw.y * s)),
              sat16(round_half(raw.z * s))};
}

// Multiplies by the row-major 3x3 matrix, but only when the flag is exactly 1. With rows (2, 0,
// 0), (0, 1, 0), (0, 0.5, 1) the vector (50, 100, 40) becomes (100, 100, 90).
Vec3 apply_soft_iron(Vec3 v) {
  if (g_ctx.soft_iron_enable != 1) return v;
  const float* m = g_ctx.soft_iron;
  int16_t out[3];
  for (int i = 0; i < 3; ++i)
    out[i] = sat16(round_half(m[3 * i] * v.x + m[3 * i + 1] * v.y +
                              m[3 * i + 2] * v.z));
  return Vec3{out[0], out[1], out[2]};
}

// Product of mode noise and rate factor. Variant 2 in mode 2 at rate 5 gives 12 * 3 = 36. An index
// outside the tables gives 0 instead of a read past their end.
int32_t acc_noise_threshold() {
  const FusionContext& c = g_ctx;
  if (c.acc_variant < 1 || c.acc_variant > kAccVariants) return 0;
  if (c.acc_mode >= kAccModes || c.acc_rate >= kRateCount) return 0;
  int v = c.acc_variant - 1;
  // Variants 1 and 2 use the first row of rate factors, the others the second.
  return kAccModeNoise[v][c.acc_mode] * kAccRateNoise[v < 2 ? 0 : 1][c.acc_rate];
}

int32_t mag_noise_threshold() {
  if (g_ctx.mag_mode >= kMagModes) return 0;
  return kMagModeNoise[g_ctx.mag_mode];
}

// Returns to range 0 along with the variant, because the scale factors written here are those of
// range 0. A variant outside the table leaves the old factors in place.
int fusion_lib_set_acc_variant(uint8_t variant) {
  FusionContext* c = &g_ctx;
  c->acc_variant = variant;
  c->acc_range = 0;
  if (variant >= 1 && variant <= kAccVariants) {
    c->mg_per_lsb = 1000.0f / kAccCountsPerG[variant - 1];
    c->lsb_per_mg = kAccCountsPerG[variant - 1] / 1000.0f;
  }
  return 0;
}

// Prepares the accelerometer half of the context and leaves its path off (mode 0) until
// fusion_lib_set_acc_mode. A variant outside the table is stored as 0, which makes
// fusion_lib_process refuse to run.
int fusion_lib_setup_acc(uint8_t variant) {
  FusionContext* c = &g_ctx;
  if (variant < 1 || variant > kAccVariants) {
    c->acc_variant = 0;
    return 1;
  }
  fusion_lib_set_acc_variant(variant);
  c->acc_offset_mode = 1;
  acccal_init(&c->acc_cal);
  acccal_set_window(&c->acc_cal, kAccWindow[variant - 1][1],
                    kAccWindow[variant - 1][0]);
  smoothing_reset(&c->acc_smooth);
  adaptive_reset(&c->acc_adaptive);
  c->acc_adaptive_enable = 0;
  tiltzone_init(&c->tilt_zone);
  c->tilt_zone_enable = 0;
  c->acc_mode = 0;
  c->acc_range = 0;
  // Written directly, not through fusion_lib_set_acc_rate: no hook is called and the smoothing
  // coefficient stays as smoothing_reset left it.
  c->acc_rate = 2;
  c->acc_map = 0;
  c->acc_sign = 0;
  c->acc_cal.mode = 2;
  c->motion_assist = 1;
  return 0;
}

// Magnetometer counterpart of fusion_lib_setup_acc, with the same result values and the same use
// of variant 0.
int fusion_lib_setup_mag(uint8_t variant) {
  FusionContext* c = &g_ctx;
  if (variant < 1 || variant > kMagVariants) {
    c->mag_variant = 0;
    return 1;
  }
  c->mag_variant = variant;
  c->ut_per_unit = 0.25f;
  c->units_per_ut = 4.0f;
  c->mag_offset_mode = 1;
  magcal_init(&c->mag_cal);
  magcal_set_scale(&c->mag_cal, 4.0f);
  const int32_t* lim = kMagLimitsUt[variant - 1];
  magcal_set_limits(&c->mag_cal, lim[0], lim[1], lim[2]);
  smoothing_reset(&c->mag_smooth);
  c->soft_iron_enable = 0;
  // The identity matrix means that enabling soft-iron correction before a matrix is set changes
  // nothing.
  mat_identity(c->soft_iron, 3);
  adaptive_reset(&c->mag_adaptive);
  // These values replace the ones from adaptive_reset; the accelerometer filter keeps its reset
  // values until a range or filter setter is called.
  c->mag_adaptive.c = 0.5f;
  c->mag_adaptive.t = 6;
  c->mag_adaptive_enable = 0;
  c->mag_mode = 0;
  c->mag_rate = 2;
  c->mag_map = 0;
  c->mag_sign = 0;
  c->mag_cal.mode = 2;
  return 0;
}

// Resets the state for both variants and returns how many setups failed, 0 to 2. The rest of the
// reset runs even after a failure, so no old samples or flags survive. The hooks are left alone.
int fusion_lib_context_init(uint8_t acc_variant, uint8_t mag_variant) {
  FusionContext* c = &g_ctx;
  // Set here as well because a setup that rejects its variant returns before it reaches these
  // fields.
  c->ut_per_unit = 0.25f;
  c->units_per_ut = 4.0f;
  c->acc_offset_mode = 1;
  c->mag_offset_mode = 1;
  int rc = fusion_lib_setup_acc(acc_variant) + fusion_lib_setup_mag(mag_variant);

  compass_reset(&c->compass);
  c->compass_enable = 0;
  c->compass_ready = 0;
  c->hold_counter = 0;
  // Comes after compass_reset so that the level's coefficients are the ones that remain.
  set_compass_level(c, 2);

  compass_reset(&c->vgyro);
  // The virtual gyroscope has fixed coefficients; fusion_lib_set_compass_filter_level does not
  // reach these filters.
  for (DynamicFilter* f : {&c->vgyro.acc_filter, &c->vgyro.mag_filter}) {
    f->c0 = 0.8f;
    f->k = 0.2f;
  }
  c->vgyro_enable = 0;
  c->vgyro_ready = 0;
  for (auto& h : c->vgyro_hist)
    for (int16_t& v : h) v = 0;

  dynamic_reset(&c->gravity);
  c->gravity.c0 = 0.6f;
  c->gravity.k = 0.4f;
  c->linacc_enable = 0;
  c->linacc_ready = 0;

  c->acc_mg = c->acc_calibrated = c->acc_smoothed = Vec3{0, 0, 0};
  c->mag_soft_iron = c->mag_calibrated = c->mag_smoothed = Vec3{0, 0, 0};
  c->compass_prev_acc = c->compass_acc = c->compass_mag = Vec3{0, 0, 0};
  c->vgyro_prev_acc = c->vgyro_acc = c->vgyro_mag = Vec3{0, 0, 0};
  c->linear_acc = Vec3{0, 0, 0};
  c->acc_data_ready = c->acc_calib_tick = 0;
  c->mag_data_ready = c->mag_calib_tick = 0;
  // Cleared so that the zero vectors above are not taken for measured samples by the latches.
  c->acc_sampled = 0;
  c->compass_acc_valid = c->compass_prev_valid = c->orientation_valid = 0;
  c->vgyro_acc_valid = c->vgyro_prev_valid = 0;
  reset_acc_times(c);
  reset_mag_times(c);
  return rc;
}

}  // namespace tilfusion

using tilfusion::FusionContext;
using tilfusion::g_ctx;
using tilfusion::Vec3;

extern "C" {

// Null outputs are skipped, so a caller can ask for a single value. The banner points to static
// storage and must not be freed.
int fusion_lib_get_version(uint32_t* version, char* type, const char** banner) {
  if (version) *version = tilfusion::kVersion;
  if (type) *type = tilfusion::kType;
  if (banner) *banner = tilfusion::kBanner;
  return 0;
}

// Only records the variants; the running context changes at the next fusion_lib_init.
int fusion_lib_set_hw_ids(uint32_t acc_id, uint32_t mag_id) {
  uint8_t acc = 0, mag = 0;
  for (const auto& e : tilfusion::kAccIds)
    if (e.id == acc_id) acc = e.variant;
  // The subtraction is done in unsigned arithmetic, where negation cannot overflow as it could on
  // a signed int.
  if (acc == 0) return static_cast<int>(0u - acc_id);
  tilfusion::g_hw_acc_variant = acc;
  for (const auto& e : tilfusion::kMagIds)
    if (e.id == mag_id) mag = e.variant;
  if (mag == 0) return static_cast<int>(0u - mag_id);
  tilfusion::g_hw_mag_variant = mag;
  return 0;
}

// Puts the default hooks back on each call, so custom hooks have to be installed after it.
int fusion_lib_init(void) {
  g_ctx.hooks.acc_mode_changed = tilfusion::no_hook;
  g_ctx.hooks.acc_range_changed = tilfusion::no_hook;
  g_ctx.hooks.acc_rate_changed = tilfusion::no_hook;
  g_ctx.hooks.mag_mode_changed = tilfusion::no_hook;
  return tilfusion::fusion_lib_context_init(tilfusion::g_hw_acc_variant,
                                            tilfusion::g_hw_mag_variant);
}

// The hook hears of the mode before it is stored; a refused mode reaches neither the hook nor the
// context.
int fusion_lib_set_acc_mode(uint8_t mode) {
  if (mode >= tilfusion::kAccModes) return 1;
  g_ctx.hooks.acc_mode_changed(mode);
  g_ctx.acc_mode = mode;
  tilfusion::reset_acc_times(&g_ctx);
  return 0;
}

// Also overwrites the coefficient and threshold of the adaptive filter, so call
// fusion_lib_set_acc_adaptive_filter after this. Unlike the mode and rate setters it does not
// reset the timers: the new scale applies from the next sample the rate gate lets through.
int fusion_lib_set_acc_range(uint8_t range) {
  if (range >= tilfusion::kAccRanges) return 1;
  g_ctx.acc_range = range;
  g_ctx.hooks.acc_range_changed(range);
  if (g_ctx.acc_variant >= 1 && g_ctx.acc_variant <= tilfusion::kAccVariants) {
    float counts = tilfusion::kAccCountsPerG[g_ctx.acc_variant - 1];
    // Both factors are recomputed together so they stay reciprocal. Range 2 at 256 counts per g
    // gives 1000 * 4 / 256 = 15.625.
    g_ctx.mg_per_lsb = 1000.0f * static_cast<float>(1 << range) / counts;
    g_ctx.lsb_per_mg = counts / (1000.0f * static_cast<float>(1 << range));
  }
  g_ctx.acc_adaptive.c = 0.5f;
  g_ctx.acc_adaptive.t = tilfusion::kAccAdaptiveThreshold[range];
  return 0;
}

int fusion_lib_set_acc_rate(uint8_t rate_index) {
  if (rate_index >= tilfusion::kRateCount) return 1;
  g_ctx.acc_rate = rate_index;
  // The hook receives the bandwidth code, not the rate index: rate 5 reports 2.
  g_ctx.hooks.acc_rate_changed(tilfusion::kRateBandwidth[rate_index]);
  tilfusion::reset_acc_times(&g_ctx);
  g_ctx.acc_smooth.c = tilfusion::kRateSmoothing[rate_index];
  // The tilt-zone window is read back as a duration and set again with the new interval, which
  // changes the sample count and keeps the time. A 500 ms window becomes 25 samples at 20 ms.
  tilfusion::tiltzone_set_window(&g_ctx.tilt_zone,
                                 tilfusion::tiltzone_window(&g_ctx.tilt_zone),
                                 tilfusion::kRateIntervalMs[rate_index]);
  return 0;
}

int fusion_lib_set_acc_remap(uint8_t map, uint8_t sign) {
  g_ctx.acc_map = map;
  g_ctx.acc_sign = sign;
  return 0;
}

int fusion_lib_set_mag_remap(uint8_t map, uint8_t sign) {
  g_ctx.mag_map = map;
  g_ctx.mag_sign = sign;
  return 0;
}

// Nonzero lets a still device block magnetometer calibration samples; see the still flag in
// fusion_lib_process.
int fusion_lib_set_motion_assist(uint8_t flag) {
  g_ctx.motion_assist = flag;
  return 0;
}

int fusion_lib_enable_acc_filter(uint8_t flag) {
  g_ctx.acc_adaptive_enable = flag == 1 ? 1 : 0;
  return flag == 1 ? 0 : 1;
}

// The flag also selects what fusion_lib_get_mag returns: the adaptive output when on, the smoothed
// field when off.
int fusion_lib_enable_mag_filter(uint8_t flag) {
  g_ctx.mag_adaptive_enable = flag == 1 ? 1 : 0;
  return flag == 1 ? 0 : 1;
}

// The two values are judged separately, so a result of 1 can still mean that one was stored. With
// (30, 100) the coefficient becomes 0.3 and the old threshold stays.
static int set_adaptive(tilfusion::AdaptiveFilter* f, uint8_t coef,
                        uint8_t threshold) {
  int rc = 0;
  if (coef < 100)
    f->c = coef * 0.01f;
  else
    rc = 1;
  if (threshold < 100)
    f->t = threshold;
  else
    rc = 1;
  return rc;
}

int fusion_lib_set_acc_adaptive_filter(uint8_t coef, uint8_t threshold) {
  return set_adaptive(&g_ctx.acc_adaptive, coef, threshold);
}

int fusion_lib_set_mag_adaptive_filter(uint8_t coef, uint8_t threshold) {
  return set_adaptive(&g_ctx.mag_adaptive, coef, threshold);
}

int fusion_lib_set_acc_calib_mode(uint8_t mode) {
  g_ctx.acc_cal.mode = mode;
  return 0;
}

int fusion_lib_set_mag_calib_mode(uint8_t mode) {
  g_ctx.mag_cal.mode = mode;
  return 0;
}

// Offsets are in milli-g after axis remapping, so a stored record fits only the same remap
// setting.
int fusion_lib_get_acc_calib(FusionCalib* out) {
  if (!out) return 1;
  const tilfusion::AccCalibration& a = g_ctx.acc_cal;
  *out = FusionCalib{a.offset.x, a.offset.y, a.offset.z, a.radius, a.accuracy, 0};
  return 0;
}

int fusion_lib_get_mag_calib(FusionCalib* out) {
  if (!out) return 1;
  const tilfusion::MagCalibration& m = g_ctx.mag_cal;
  *out = FusionCalib{m.centre.x, m.centre.y, m.centre.z, m.radius, m.accuracy, 0};
  return 0;
}

int fusion_lib_set_acc_calib(const FusionCalib* in) {
  if (!in) return 1;
  tilfusion::acccal_set(&g_ctx.acc_cal,
                        Vec3{in->offset_x, in->offset_y, in->offset_z},
                        in->accuracy);
  return 0;
}

int fusion_lib_set_mag_calib(const FusionCalib* in) {
  if (!in) return 1;
  tilfusion::magcal_set(&g_ctx.mag_cal,
                        Vec3{in->offset_x, in->offset_y, in->offset_z},
                        in->radius, in->accuracy);
  return 0;
}

int fusion_lib_get_acc_accuracy(int8_t* out) {
  if (!out) return 1;
  *out = g_ctx.acc_cal.accuracy;
  return 0;
}

int fusion_lib_get_mag_accuracy(int8_t* out) {
  if (!out) return 1;
  *out = tilfusion::magcal_accuracy(&g_ctx.mag_cal);
  return 0;
}

// Mode 4 also forces calibration mode 3 and the 1000 ms rate. Leaving mode 4 does not restore
// them, so set the mode first and the calibration mode and rate afterwards.
int fusion_lib_set_mag_mode(uint8_t mode) {
  if (mode >= tilfusion::kMagModes) return 1;
  g_ctx.hooks.mag_mode_changed(mode);
  g_ctx.mag_mode = mode;
  if (mode == 4) {
    g_ctx.mag_cal.mode = 3;
    g_ctx.mag_rate = 0;
  }
  tilfusion::reset_mag_times(&g_ctx);
  return 0;
}

// Has no hook, unlike the accelerometer rate; it reloads the smoothing coefficient and lets the
// next step take a sample.
int fusion_lib_set_mag_rate(uint8_t rate_index) {
  if (rate_index >= tilfusion::kRateCount) return 1;
  g_ctx.mag_rate = rate_index;
  tilfusion::reset_mag_times(&g_ctx);
  g_ctx.mag_smooth.c = tilfusion::kRateSmoothing[rate_index];
  return 0;
}

int fusion_lib_set_mag_calib_threshold(uint8_t threshold) {
  g_ctx.mag_cal.threshold = threshold / 100.0f;
  return 0;
}

int fusion_lib_enable_soft_iron(uint8_t flag) {
  g_ctx.soft_iron_enable = flag;
  return 0;
}

// Stores the matrix row by row without enabling it; fusion_lib_enable_soft_iron does that.
int fusion_lib_set_soft_iron(float m11, float m12, float m13, float m21,
                             float m22, float m23, float m31, float m32,
                             float m33) {
  const float m[9] = {m11, m12, m13, m21, m22, m23, m31, m32, m33};
  for (int i = 0; i < 9; ++i) g_ctx.soft_iron[i] = m[i];
  return 0;
}

// Flag 1 copies the noise thresholds of the current modes and rates into the filters. Later mode
// or rate changes do not update them, so enable the compass last, or enable it again.
int fusion_lib_enable_compass(uint8_t flag) {
  g_ctx.compass_enable = flag;
  // Clearing both flags makes the compass wait for two latches: the first fills the current
  // sample, the second moves it to the previous one.
  if (flag == 0) {
    // Switched on again, the compass waits for new samples.
    g_ctx.compass_acc_valid = g_ctx.compass_prev_valid = 0;
    g_ctx.orientation_valid = 0;
  }
  if (flag == 1) {
    g_ctx.compass.acc_filter.threshold = tilfusion::acc_noise_threshold();
    g_ctx.compass.mag_filter.threshold = tilfusion::mag_noise_threshold();
  }
  return 0;
}

int fusion_lib_set_compass_filter_level(uint8_t level) {
  if (level >= tilfusion::kFilterLevels) return 1;
  tilfusion::set_compass_level(&g_ctx, level);
  return 0;
}

// Applies to the magnetometer filter only, and the next fusion_lib_enable_compass(1) overwrites
// it.
int fusion_lib_set_compass_filter_threshold(int32_t threshold) {
  g_ctx.compass.mag_filter.threshold = threshold;
  return 0;
}

// Follows the same threshold and validity rules as the compass. Switching off keeps the quaternion
// history.
int fusion_lib_enable_virtual_gyro(uint8_t flag) {
  g_ctx.vgyro_enable = flag;
  if (flag == 0) g_ctx.vgyro_acc_valid = g_ctx.vgyro_prev_valid = 0;
  if (flag == 1) {
    g_ctx.vgyro.acc_filter.threshold = tilfusion::acc_noise_threshold();
    g_ctx.vgyro.mag_filter.threshold = tilfusion::mag_noise_threshold();
  }
  return 0;
}

int fusion_lib_enable_linear_acc(uint8_t flag) {
  g_ctx.linacc_enable = flag;
  return 0;
}

int fusion_lib_enable_tilt_zone(uint8_t flag) {
  g_ctx.tilt_zone_enable = flag;
  return 0;
}

// Runs one step in a fixed order: sensor paths, latches, gravity, calibrations, then the outputs
// that depend on them. Data and calibration have separate timers, so a call may do little more
// than clear the ready flags.
int fusion_lib_process(int32_t time_ms, const int16_t acc[3],
                       const int16_t mag[3], int32_t reserved, uint8_t hold) {
  (void)reserved;
  FusionContext* c = &g_ctx;
  // Variant 0 means no usable setup, so the step ends before the context is touched.
  if (c->acc_variant == 0 || c->mag_variant == 0) return 1;
  if (!acc || !mag) return 1;
  using namespace tilfusion;

  // 2. Accelerometer path.
  c->acc_data_ready = 0;
  c->acc_calib_tick = 0;
  // Mode 0 switches the path off. The rate test also guards the index into kRateIntervalMs.
  if (c->acc_mode != 0 && c->acc_rate < kRateCount) {
    c->acc_data_ready =
        rate_gate(time_ms, &c->acc_last_data, kRateIntervalMs[c->acc_rate]);
    // Calibration has its own 100 ms timer. When it ticks without new data, it works on the last
    // acc_mg.
    c->acc_calib_tick = rate_gate(time_ms, &c->acc_last_calib, 100);
    if (c->acc_data_ready) {
      // Offsets are learned from remapped milli-g values, so scaling and remapping have to come
      // before the offset is removed.
      c->acc_mg = remap_axes(scale_acc(vec_of(acc)), c->acc_map, c->acc_sign);
      c->acc_calibrated =
          apply_offset(c->acc_mg, c->acc_cal.offset, c->acc_offset_mode);
      c->acc_smoothed = smoothing_update(&c->acc_smooth, c->acc_calibrated);
      if (c->acc_adaptive_enable) adaptive_update(&c->acc_adaptive, c->acc_calibrated);
      // Never cleared within a step: it records that acc_calibrated holds a measurement, not that
      // it is new.
      c->acc_sampled = 1;
    }
  }

  // 3. Magnetometer path.
  c->mag_data_ready = 0;
  c->mag_calib_tick = 0;
  if (c->mag_mode != 0 && c->mag_rate < kRateCount) {
    c->mag_data_ready =
        rate_gate(time_ms, &c->mag_last_data, kRateIntervalMs[c->mag_rate]);
    c->mag_calib_tick =
        rate_gate(time_ms, &c->mag_last_calib, c->mag_mode == 4 ? 1000 : 100);
    if (c->mag_data_ready) {
      // Soft-iron correction precedes the centre because magcal_step finds the centre from
      // soft-iron corrected values.
      c->mag_soft_iron =
          apply_soft_iron(remap_axes(vec_of(mag), c->mag_map, c->mag_sign));
      c->mag_calibrated =
          apply_offset(c->mag_soft_iron, c->mag_cal.centre, c->mag_offset_mode);
      if (c->mag_adaptive_enable) adaptive_update(&c->mag_adaptive, c->mag_calibrated);
      c->mag_smoothed = smoothing_update(&c->mag_smooth, c->mag_calibrated);
    }
  }

  // 4. Compass and virtual-gyroscope latches: the slower sensor drives.
  bool latch = c->acc_rate < c->mag_rate ? c->acc_data_ready : c->mag_data_ready;
  c->compass_ready = 0;
  if (c->compass_enable) {
    // A lower rate index means a longer interval, so the latch follows the sensor with the lower
    // index, and the magnetometer on a tie. With accelerometer rate 5 (20 ms) and magnetometer
    // rate 2 (100 ms), the magnetometer drives.
    c->compass_ready = latch;
    if (latch) {
      // The old sample and its flag must move to the previous slot before the new one overwrites
      // them; the compass computes from that slot.
      c->compass_prev_acc = c->compass_acc;
      c->compass_prev_valid = c->compass_acc_valid;
      c->compass_acc = c->acc_calibrated;
      c->compass_acc_valid = c->acc_sampled;
      c->compass_mag = c->mag_calibrated;
    }
  }
  c->vgyro_ready = 0;
  if (c->vgyro_enable) {
    c->vgyro_ready = latch;
    if (latch) {
      c->vgyro_prev_acc = c->vgyro_acc;
      c->vgyro_prev_valid = c->vgyro_acc_valid;
      c->vgyro_acc = c->acc_calibrated;
      c->vgyro_acc_valid = c->acc_sampled;
      c->vgyro_mag = c->mag_calibrated;
    }
  }

  // 5. Gravity filter.
  c->linacc_ready = 0;
  if (c->linacc_enable && c->acc_data_ready) {
    dynamic_update(&c->gravity, c->acc_mg, 300, 1);
    c->linacc_ready = 1;
  }

  // 6.-8. Calibrations.
  if (c->acc_calib_tick) acccal_step(&c->acc_cal, c->acc_mg, false, false);
  // Read after the accelerometer calibration step, so that the spread used below is up to date.
  int16_t spread = c->acc_cal.spread;
  // With the accelerometer off the spread says nothing about movement, so the device is not
  // treated as still and magnetometer samples are not blocked for that reason.
  bool still = c->acc_mode != 0 && c->motion_assist != 0 && spread < 25;
  if (c->mag_calib_tick) magcal_step(&c->mag_cal, c->mag_soft_iron, still, hold != 0);
  // Taken after magcal_step, so a disturbance found in this step already affects the compass and
  // virtual gyroscope.
  bool disturbed = c->mag_cal.disturbed != kMagUsable;

  // 9.-10. Orientation, once the previous accelerometer sample is a real
  // one: the first step after start-up or switch-on waits.
  bool compass_step = c->compass_enable != 0 && c->compass_ready != 0 &&
                      c->compass_prev_valid != 0;
  // Called on each processed step, with compass_step telling whether new samples may be used.
  fusion_step_compass(&c->compass, &c->hold_counter, c->compass_enable != 0,
                      c->compass_prev_acc, c->compass_mag, spread, disturbed,
                      compass_step);
  if (compass_step) c->orientation_valid = 1;
  virtual_gyro_step(c, spread, disturbed);

  // 11. Linear acceleration.
  if (c->linacc_enable && c->linacc_ready) {
    // The gravity estimate already includes the current sample, so part of a sudden movement is
    // taken out with it.
    Vec3 g = dynamic_output(&c->gravity);
    c->linear_acc = Vec3{sat16(c->acc_calibrated.x - g.x),
                         sat16(c->acc_calibrated.y - g.y),
                         sat16(c->acc_calibrated.z - g.z)};
  }

  // 12. Tilt zone.
  if (c->tilt_zone_enable && c->acc_data_ready)
    tiltzone_update(&c->tilt_zone, c->acc_smoothed.z / 1000.0f,
                    c->acc_cal.magnitude_flag != 0);
  return 0;
}

// 0.00981 converts milli-g to m/s2: 1000 gives 9.81.
int fusion_lib_get_acc(float out[3]) {
  if (!out) return 1;
  out[0] = g_ctx.acc_calibrated.x * 0.00981f;
  out[1] = g_ctx.acc_calibrated.y * 0.00981f;
  out[2] = g_ctx.acc_calibrated.z * 0.00981f;
  return 0;
}

int fusion_lib_get_mag(int16_t out[3]) {
  if (!out) return 1;
  Vec3 v = g_ctx.mag_adaptive_enable ? tilfusion::adaptive_output(&g_ctx.mag_adaptive)
                                     : g_ctx.mag_smoothed;
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
  return 0;
}

// The angles are written even when the result is 1, so the caller has to check the result before
// using them.
int fusion_lib_get_orientation(int16_t out[3]) {
  if (!out) return 1;
  out[0] = g_ctx.compass.angles.azimuth;
  out[1] = g_ctx.compass.angles.pitch;
  out[2] = g_ctx.compass.angles.roll;
  return g_ctx.orientation_valid ? 0 : 1;
}

}  // extern "C"
