/*
 * Translates legacy part-of-speech ids by binary search over a constant table, which must stay in
 * ascending legacy order.
 */
#include "ime/dict/pos_mapper.h"

#include <cstddef>

namespace {

struct LegacyPair {
  unsigned short legacy;
  unsigned short id;
};

// Sorted by legacy id.
const LegacyPair kPairs[] = {
    {829, 146},  {863, 166},  {975, 246},  {1067, 269}, {1083, 277}, {1116, 284},
    {1142, 292}, {1152, 300}, {1172, 308}, {1230, 316}, {1399, 336}, {1583, 390},
    {1716, 411}, {1730, 413}, {1731, 414}, {1734, 416}, {1759, 420}, {1911, 457},
    {1912, 458}, {1913, 461}, {1914, 462}, {1915, 463}, {1923, 469}, {1933, 474},
    {1939, 478}, {1941, 480}, {1944, 482}, {1953, 486}, {1954, 487}, {2096, 544},
    {2209, 579}, {2543, 773},
};

}  // namespace

unsigned short POSMapper::GetIdFromLegacy(unsigned short legacyId) {
  size_t lo = 0;
  size_t hi = sizeof(kPairs) / sizeof(kPairs[0]);
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    // Ends at the first pair not below legacyId: 1000 stops at 1067, does not match and gives 464.
    if (kPairs[mid].legacy < legacyId) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // Above 2543 lo equals the table size, so the bound is tested first.
  if (lo < sizeof(kPairs) / sizeof(kPairs[0]) && kPairs[lo].legacy == legacyId) {
    return kPairs[lo].id;
  }
  return kDefaultId;
}
