// The chip table of the daemon and its reference counts.
#ifndef SENSOR_HW_CNTL_H_
#define SENSOR_HW_CNTL_H_

#include <pthread.h>
#include <stdint.h>

inline constexpr int kHwIdAcc = 0;
inline constexpr int kHwIdMag = 4;

struct hw_rec;

void hw_cntl_init(void);
// The available chip with that id, else null.
hw_rec* hw_get_hw_by_id(int id);
// -19 for an id that no chip has.
int hw_ref_up(int id);
int hw_ref_down(int id);
void hw_cntl_dump(void);

#endif  // SENSOR_HW_CNTL_H_
