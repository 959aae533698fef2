// Numeric helpers of the fusion library: rounding, Newton square root,
// small statistics and row-major float matrices.
#ifndef SENSOR_FUSION_FUSION_NUMERIC_H_
#define SENSOR_FUSION_FUSION_NUMERIC_H_

#include <stdint.h>

namespace tilfusion {

// Three-axis 16-bit sample.
struct Vec3 {
  int16_t x;
  int16_t y;
  int16_t z;
};

inline bool operator==(const Vec3& a, const Vec3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const Vec3& a, const Vec3& b) { return !(a == b); }

// Moves |x| one away from zero when its fraction is at least 0.4998, then
// truncates towards zero.
int32_t round_half(float x);
// Rounds towards minus infinity.
int32_t floor_f(float x);
// x multiplied n times (1 for n = 0).
float power(float x, int n);
// 25 Newton rounds from r = x; 0 for x <= 0.
float sqrt_newton(float x);
// Euclidean norm of three integers, 32767 when above; squares are summed in
// 64 bits (arguments of up to 31 bits each).
int16_t norm3(int32_t a, int32_t b, int32_t c);
int16_t abs16(int16_t v);
float abs_f(float v);
// Saturating conversions to 16 bits (truncation of floats).
int16_t sat16(int32_t v);
int16_t trunc16(float v);

// Shifts the n values from start left by one and stores v last.
void shift_in16(int16_t* a, int start, int n, int16_t v);
void shift_in32(int32_t* a, int start, int n, int32_t v);
float mean16(const int16_t* a, int start, int n);
// Sum of squared deviations from the mean over n - 1.
float variance16(const int16_t* a, int start, int n);
float stddev16(const int16_t* a, int start, int n);

// Row-major matrices: out (rows x cols) = a (rows x inner) * b (inner x cols).
void mat_mul(const float* a, const float* b, float* out, int rows, int inner,
             int cols);
void mat_add(const float* a, const float* b, float* out, int rows, int cols);
void mat_sub(const float* a, const float* b, float* out, int rows, int cols);
void mat_identity(float* m, int n);
void mat_copy(const float* src, float* dst, int rows, int cols);
void mat_fill32(float* m, int rows, int cols, float v);
void mat_fill16(int16_t* m, int rows, int cols, int16_t v);
// Mean of each row into out[rows].
void mat_row_mean(const float* m, float* out, int rows, int cols);
// to_matrix: vec[n] onto the diagonal of the n x n matrix m (zero elsewhere);
// otherwise the diagonal of m into vec.
void mat_diag(float* m, float* vec, int n, bool to_matrix);

}  // namespace tilfusion

#endif  // SENSOR_FUSION_FUSION_NUMERIC_H_
