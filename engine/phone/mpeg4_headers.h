#pragma once
// Just enough of MPEG-4 Visual's headers to check a stream against levels 0 and 0b, which forbid
// motion vector ranges beyond f_code 1 and an intra DC threshold other than 0.
#include <cstddef>
#include <cstdint>

namespace velmora {

// Bits of vop_time_increment, from the video object layer header in the decoder configuration
// (or a key picture that carries it); 0 when there is no such header.
int VopTimeIncrementBits(const uint8_t* data, size_t size);

// True when a coded picture of the packet uses f_code above 1 or an intra DC threshold other
// than 0. `timeIncrementBits` comes from VopTimeIncrementBits.
bool VopBeyondLevelZero(const uint8_t* data, size_t size, int timeIncrementBits);

}  // namespace velmora
