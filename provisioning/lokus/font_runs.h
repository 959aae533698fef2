// Run-length form of the built-in bitmap font: each byte is a run of
// (byte & 0x7F) pixels, 255 when bit 7 is set and 0 otherwise; a 0 byte ends
// the data.
#ifndef PROVISIONING_LOKUS_FONT_RUNS_H_
#define PROVISIONING_LOKUS_FONT_RUNS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lokus {

// Encodes `count` pixels (0 = off, anything else = on) into runs, ending
// with the 0 byte.
std::vector<uint8_t> font_runs_encode(const uint8_t* pixels, size_t count);

// Decodes runs into `out` (`count` pixels, 0 or 255). Stops at the 0 byte,
// after `runs_size` bytes or when `out` is full; a run that does not fit is
// cut. Pixels not reached are set to 0. Returns the number of pixels that
// the runs covered.
size_t font_runs_decode(const uint8_t* runs, size_t runs_size, uint8_t* out, size_t count);

}  // namespace lokus

#endif  // PROVISIONING_LOKUS_FONT_RUNS_H_
