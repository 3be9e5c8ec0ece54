#include "engine/phone/mpeg4_headers.h"

namespace velmora {
namespace {

// Reads bits most significant first; past the end it reads zeros and says so.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    unsigned Read(int count)
    {
        unsigned value = 0;
        for (int i = 0; i < count; ++i) {
            const size_t byte = m_bit >> 3;
            const unsigned bit = byte < m_size ? (m_data[byte] >> (7 - (m_bit & 7))) & 1u : 0u;
            m_overrun = m_overrun || byte >= m_size;
            value = (value << 1) | bit;
            ++m_bit;
        }
        return value;
    }
    bool Overrun() const { return m_overrun; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_bit = 0;
    bool m_overrun = false;
};

// Offset just past the first start code 00 00 01 xx whose xx satisfies `match`, or 0.
template <typename Match>
size_t AfterStartCode(const uint8_t* data, size_t size, Match match)
{
    for (size_t i = 0; i + 4 <= size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && match(data[i + 3]))
            return i + 4;
    return 0;
}

}  // namespace

int VopTimeIncrementBits(const uint8_t* data, size_t size)
{
    const size_t at = AfterStartCode(data, size, [](uint8_t code) { return code >= 0x20 && code <= 0x2F; });
    if (at == 0)
        return 0;
    BitReader bits(data + at, size - at);
    bits.Read(1);  // random_accessible_vol
    bits.Read(8);  // video_object_type_indication
    if (bits.Read(1))
        bits.Read(7);  // verid, priority
    if (bits.Read(4) == 15)
        bits.Read(16);  // extended pixel aspect ratio
    if (bits.Read(1)) {  // vol_control_parameters
        bits.Read(3);    // chroma_format, low_delay
        if (bits.Read(1))
            bits.Read(79);  // vbv parameters with their markers
    }
    bits.Read(2 + 1);  // shape (rectangular in phone files), marker
    const unsigned resolution = bits.Read(16);
    if (bits.Overrun() || resolution == 0)
        return 0;
    int count = 1;
    while ((1u << count) < resolution)
        ++count;
    return count;
}

bool VopBeyondLevelZero(const uint8_t* data, size_t size, int timeIncrementBits)
{
    size_t at = 0;
    while (at < size) {
        const size_t vop = AfterStartCode(data + at, size - at, [](uint8_t code) { return code == 0xB6; });
        if (vop == 0)
            return false;
        at += vop;
        BitReader bits(data + at, size - at);
        const unsigned type = bits.Read(2);  // 0 I, 1 P, 2 B, 3 S
        while (bits.Read(1) && !bits.Overrun()) {
        }  // modulo_time_base
        bits.Read(1 + timeIncrementBits + 1);
        if (!bits.Read(1))
            continue;  // not coded: a repeat of the previous picture
        if (type == 1 || type == 3)
            bits.Read(1);  // rounding type
        const unsigned dcThreshold = bits.Read(3);
        bits.Read(5);  // quantiser
        const unsigned forward = type != 0 ? bits.Read(3) : 1;
        const unsigned backward = type == 2 ? bits.Read(3) : 1;
        if (!bits.Overrun() && (dcThreshold != 0 || forward > 1 || backward > 1))
            return true;
    }
    return false;
}

}  // namespace velmora
