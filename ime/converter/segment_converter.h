// Alternative conversions of one segment (bunsetsu) of a conversion result.
#ifndef IME_CONVERTER_SEGMENT_CONVERTER_H_
#define IME_CONVERTER_SEGMENT_CONVERTER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ime/converter/lattice.h"

// Filter bits that ConvertBunsetsu keeps in a candidate's filterFlags.
enum BunsetsuFilterBit : uint8_t {
  kBunsetsuDuplicate = 0x01,     // an earlier listed candidate has its surface
  kBunsetsuMoreBasicWords = 0x02,
  kBunsetsuMoreWords = 0x04,
  kBunsetsuTooExpensive = 0x08,  // 11000 or more above the reference cost
  kBunsetsuOtherTail = 0x10,     // its functional tail differs from the segment's
};

// Lists segment s of path (1 = first) as converted there, then the other
// conversions of its reading that keep its shape. The three parallel lists
// are emptied first; costs are the path costs truncated to int.
void ConvertBunsetsu(const Lattice& path, unsigned s, std::vector<std::string>& surfaces,
                     std::vector<Lattice>& paths, std::vector<int>& costs);

#endif  // IME_CONVERTER_SEGMENT_CONVERTER_H_
