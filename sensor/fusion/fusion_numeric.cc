/*
 * Supplies the arithmetic for sensor samples: conversions that clamp instead of wrapping, window
 * statistics, and loops over row-major matrices held in the caller's arrays. The statistics build
 * on one another, with stddev16 taking the root of variance16, which in turn gets its mean from
 * mean16. norm3 and stddev16 share the Newton root. Nothing here keeps state between calls, and
 * the caller must pass extents that fit its buffers.
 */
#include "sensor/fusion/fusion_numeric.h"

#include <math.h>

namespace tilfusion {

int32_t round_half(float x) {
  if (x != x) return 0;
  float a = x < 0 ? -x : x;
  float frac = a - truncf(a);
  // 7.4999 has fraction 0.4999, so it becomes 8.4999 and the cast cuts it to 8; 7.4996 stays put
  // and gives 7.
  if (frac != 0.0f && frac >= 0.4998f) x += x < 0 ? -1.0f : 1.0f;
  // 2147483520 is the largest float below 2^31. Clamping from there keeps the cast in range, as
  // converting a float that does not fit is undefined.
  if (x >= 2147483520.0f) return INT32_MAX;
  if (x <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(x);
}

int32_t floor_f(float x) {
  if (x != x) return 0;
  // The cast drops the fraction towards zero, so negative non-integers move down first: -1.5
  // becomes -2.5 and yields -2, while -1.0 is left alone.
  if (x < 0 && x != truncf(x)) x -= 1.0f;
  if (x >= 2147483520.0f) return INT32_MAX;
  if (x <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(x);
}

float power(float x, int n) {
  float r = 1.0f;
  for (int i = 0; i < n; ++i) r *= x;
  return r;
}

float sqrt_newton(float x) {
  // Written as a negated test so that NaN also returns 0.
  if (!(x > 0.0f)) return 0.0f;
  float r = x;
  // Far above the root a round roughly halves r (1e4, 5000.5, about 2501.2), and close to it
  // convergence is quadratic, so large inputs use up more of the 25 rounds.
  for (int i = 0; i < 25; ++i) r = (r + x / r) * 0.5f;
  return r;
}

int16_t norm3(int32_t a, int32_t b, int32_t c) {
  int64_t s = static_cast<int64_t>(a) * a + static_cast<int64_t>(b) * b +
              static_cast<int64_t>(c) * c;
  float r = sqrt_newton(static_cast<float>(s));
  if (r > 32767.0f) return 32767;
  return static_cast<int16_t>(r);
}

// Negating in 32 bits turns -32768 into 32768, which sat16 brings down to 32767.
int16_t abs16(int16_t v) { return v < 0 ? sat16(-static_cast<int32_t>(v)) : v; }

float abs_f(float v) { return v < 0 ? -v : v; }

int16_t sat16(int32_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

int16_t trunc16(float v) {
  if (v != v) return 0;
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<int16_t>(v);
}

void shift_in16(int16_t* a, int start, int n, int16_t v) {
  if (n <= 0) return;
  for (int i = start; i < start + n - 1; ++i) a[i] = a[i + 1];
  a[start + n - 1] = v;
}

void shift_in32(int32_t* a, int start, int n, int32_t v) {
  if (n <= 0) return;
  for (int i = start; i < start + n - 1; ++i) a[i] = a[i + 1];
  a[start + n - 1] = v;
}

float mean16(const int16_t* a, int start, int n) {
  if (n <= 0) return 0.0f;
  float s = 0.0f;
  // Partial sums stay exact in float up to 2^24, which covers any 512 samples.
  for (int i = start; i < start + n; ++i) s += a[i];
  return s / n;
}

float variance16(const int16_t* a, int start, int n) {
  if (n <= 1) return 0.0f;
  float m = mean16(a, start, n);
  float s = 0.0f;
  for (int i = start; i < start + n; ++i) {
    float d = a[i] - m;
    s += d * d;
  }
  return s / (n - 1);
}

float stddev16(const int16_t* a, int start, int n) {
  return sqrt_newton(variance16(a, start, n));
}

// out must not overlap a or b, because inputs are still being read after the first results are
// stored.
void mat_mul(const float* a, const float* b, float* out, int rows, int inner,
             int cols) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      float s = 0.0f;
      for (int k = 0; k < inner; ++k) s += a[r * inner + k] * b[k * cols + c];
      out[r * cols + c] = s;
    }
  }
}

void mat_add(const float* a, const float* b, float* out, int rows, int cols) {
  for (int i = 0; i < rows * cols; ++i) out[i] = a[i] + b[i];
}

void mat_sub(const float* a, const float* b, float* out, int rows, int cols) {
  for (int i = 0; i < rows * cols; ++i) out[i] = a[i] - b[i];
}

void mat_identity(float* m, int n) {
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) m[r * n + c] = r == c ? 1.0f : 0.0f;
}

void mat_copy(const float* src, float* dst, int rows, int cols) {
  for (int i = 0; i < rows * cols; ++i) dst[i] = src[i];
}

void mat_fill32(float* m, int rows, int cols, float v) {
  for (int i = 0; i < rows * cols; ++i) m[i] = v;
}

void mat_fill16(int16_t* m, int rows, int cols, int16_t v) {
  for (int i = 0; i < rows * cols; ++i) m[i] = v;
}

void mat_row_mean(const float* m, float* out, int rows, int cols) {
  for (int r = 0; r < rows; ++r) {
    float s = 0.0f;
    for (int c = 0; c < cols; ++c) s += m[r * cols + c];
    out[r] = cols > 0 ? s / cols : 0.0f;
  }
}

void mat_diag(float* m, float* vec, int n, bool to_matrix) {
  if (to_matrix) {
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) m[r * n + c] = r == c ? vec[r] : 0.0f;
  } else {
    for (int i = 0; i < n; ++i) vec[i] = m[i * n + i];
  }
}

}  // namespace tilfusion
