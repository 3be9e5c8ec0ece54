/*
 * Reads an MP4 or 3GP file whole into memory and extracts its brands, codec setup, sample sizes
 * and sample times. ReadPhoneFile walks the nested boxes down to the sample tables, listing each
 * level with Children and searching it with Find, and fills the sound and video descriptions. The
 * Parse functions decode codec headers bit by bit through Bits, from bytes such as those the walk
 * collects. The last three functions measure bit rate and buffering from the sizes and times,
 * where n sizes go with n + 1 times. Box positions count from the start of the file.
 */
#include "tests/support/phone_file/phone_file_reader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace velmora::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Big-endian, as the boxes store numbers: 00 00 01 2C gives 300. A read that would pass the end of
// the data gives 0, so callers can't tell a missing field from a zero one.
uint32_t U32(const Bytes& b, size_t at)
{
    if (at + 4 > b.size())
        return 0;
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}
// Reads the four bytes that start one earlier and masks off the first, so `at` must be at least 1.
uint32_t U24(const Bytes& b, size_t at) { return at + 3 <= b.size() ? (U32(b, at - 1) & 0xffffff) : 0; }

// Positions are offsets into the whole file, and size includes the header, so the box ends at at +
// size.
struct Box {
    std::string type;
    size_t at = 0, size = 0, body = 0;  // body: where the fields or children start
};

// Lists the boxes lying side by side between two offsets without descending into them. The first
// box whose size can't be right ends the list; those found before it are kept.
std::vector<Box> Children(const Bytes& b, size_t from, size_t end)
{
    std::vector<Box> boxes;
    while (from + 8 <= end) {
        uint64_t size = U32(b, from);
        size_t header = 8;
        // Size 1 means that a 64-bit size follows the type, making the header 16 bytes; size 0
        // means that the box runs to the end of the enclosing range.
        if (size == 1) {
            size = (uint64_t{U32(b, from + 8)} << 32) | U32(b, from + 12);
            header = 16;
        } else if (size == 0) {
            size = end - from;
        }
        if (size < header || from + size > end)
            break;
        boxes.push_back(Box{std::string(reinterpret_cast<const char*>(&b[from + 4]), 4), from,
            static_cast<size_t>(size), from + header});
        from += static_cast<size_t>(size);
    }
    return boxes;
}

// A copy, not a pointer: the list searched is often a temporary.
std::optional<Box> Find(const std::vector<Box>& boxes, const char* type)
{
    for (const Box& box : boxes)
        if (box.type == type)
            return box;
    return std::nullopt;
}

// `skip` is the length of the box's own fields before its first child, such as 8 for stsd. When it
// leaves no room for a box header the list is empty.
std::vector<Box> Inside(const Bytes& b, const Box& box, size_t skip = 0)
{
    return Children(b, box.body + skip, box.at + box.size);
}

// Seven bits per byte, most significant first, with the top bit set while more follow, at most
// four bytes. 81 10 gives (1 << 7) | 16 = 144, and the padded form 80 80 80 22 gives 34. Moves
// `at` past the length.
size_t DescriptorLength(const Bytes& b, size_t& at)
{
    size_t length = 0;
    for (int i = 0; i < 4 && at < b.size(); ++i) {
        const uint8_t byte = b[at++];
        length = (length << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            break;
    }
    return length;
}

// Walks three nested descriptors by tag: 3 (stream), 4 (decoder configuration), 5 (decoder
// specific bytes). A wrong tag at either of the first two returns with hasEsds untouched; a
// missing tag 5 still sets it and only leaves decoderSpecificInfo unfilled.
void ReadEsds(const Bytes& b, const Box& esds, PhoneVideoTrack& track)
{
    size_t at = esds.body + 4;
    if (at >= b.size() || b[at++] != 3)
        return;
    DescriptorLength(b, at);
    // A two-byte stream id comes before the flags. The flags announce optional fields that must be
    // stepped over in this order: a two-byte dependency id, a URL with its length byte, a two-byte
    // clock reference id.
    const uint8_t flags = at + 2 < b.size() ? b[at + 2] : 0;
    at += 3;
    if (flags & 0x80)
        at += 2;
    if ((flags & 0x40) && at < b.size())
        at += 1 + b[at];
    if (flags & 0x20)
        at += 2;
    if (at >= b.size() || b[at++] != 4)
        return;
    const size_t configLength = DescriptorLength(b, at);
    const size_t configEnd = at + configLength;
    // The 13 fixed bytes are object type (1), stream type (1), buffer size (3), maximum rate (4)
    // and average rate (4), hence offsets 2, 5 and 9.
    track.bufferSizeDB = U24(b, at + 2);
    track.esdsMaxBitrate = U32(b, at + 5);
    track.esdsAvgBitrate = U32(b, at + 9);
    at += 13;
    if (at < configEnd && at < b.size() && b[at++] == 5) {
        const size_t length = DescriptorLength(b, at);
        if (at + length <= b.size())
            track.decoderSpecificInfo.assign(b.begin() + static_cast<std::ptrdiff_t>(at),
                b.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    track.hasEsds = true;
}

void ReadSampleEntry(const Bytes& b, const Box& entry, PhoneVideoTrack& track)
{
    track.entryType = entry.type;
    // The visual sample entry's fixed fields take 78 bytes after the header.
    const std::vector<Box> boxes = Inside(b, entry, 78);
    // 15 is the 8-byte header plus 7 bytes of fields: vendor (4), decoder version, level and
    // profile. The version at offset 4 is not kept.
    if (const std::optional<Box> d263 = Find(boxes, "d263"); d263 && d263->size >= 15) {
        track.hasD263 = true;
        track.vendor.assign(reinterpret_cast<const char*>(&b[d263->body]), 4);
        track.h263Level = b[d263->body + 5];
        track.h263Profile = b[d263->body + 6];
        // 3GPP TS 26.244 puts the BitrateBox inside the H263SpecificBox, after its fields; one
        // beside d263 is not where a phone's reader looks.
        const std::vector<Box> inner = Inside(b, *d263, 7);
        const std::optional<Box> bitr = Find(inner, "bitr");
        if (bitr && bitr->size >= 16) {
            track.hasBitr = true;
            track.bitrAverage = U32(b, bitr->body);
            track.bitrMaximum = U32(b, bitr->body + 4);
        }
    }
    if (const std::optional<Box> esds = Find(boxes, "esds"))
        ReadEsds(b, *esds, track);
    if (const std::optional<Box> avcC = Find(boxes, "avcC"); avcC && avcC->size >= 8 + 8) {
        const size_t at = avcC->body;
        track.hasAvcC = true;
        track.avcProfile = b[at + 1];
        track.avcCompatibility = b[at + 2];
        track.avcLevel = b[at + 3];
        // The low five bits count the parameter sets. Only the first is copied, and only if its
        // 16-bit length stays inside the box.
        if ((b[at + 5] & 0x1f) >= 1) {
            const size_t length = (size_t{b[at + 6]} << 8) | b[at + 7];
            if (at + 8 + length <= avcC->at + avcC->size)
                track.sequenceParameterSet.assign(b.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    b.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        }
    }
}

// The sound track's sample entry: its type, AMR's `damr`, or AAC's object type in `esds`.
void ReadSoundTrack(const Bytes& b, const Box& trak, PhoneSoundTrack& sound)
{
    const std::optional<Box> mdia = Find(Inside(b, trak), "mdia");
    if (!mdia)
        return;
    const std::vector<Box> mdiaBoxes = Inside(b, *mdia);
    const std::optional<Box> hdlr = Find(mdiaBoxes, "hdlr");
    const std::optional<Box> minf = Find(mdiaBoxes, "minf");
    // The handler type follows four bytes of version and flags and four more bytes, hence offset
    // 8. A track of another kind leaves `sound` unchanged, so the caller can try the next one.
    if (!hdlr || !minf || U32(b, hdlr->body + 8) != 0x736f756e)  // "soun"
        return;
    const std::optional<Box> stbl = Find(Inside(b, *minf), "stbl");
    const std::optional<Box> stsd = stbl ? Find(Inside(b, *stbl), "stsd") : std::nullopt;
    if (!stsd)
        return;
    const std::vector<Box> entries = Inside(b, *stsd, 8);
    if (entries.empty() || entries.front().size < 8 + 28)
        return;
    const Box& entry = entries.front();
    sound.entryType = entry.type;
    sound.channels = (b[entry.body + 16] << 8) | b[entry.body + 17];
    // The rate is 16.16 fixed point and the shift keeps the whole hertz: 0x1F400000 gives 8000.
    sound.sampleRate = static_cast<int>(U32(b, entry.body + 24) >> 16);
    // The audio sample entry's fixed fields take 28 bytes after the header.
    const std::vector<Box> boxes = Inside(b, entry, 28);
    sound.hasDamr = Find(boxes, "damr").has_value();
    if (const std::optional<Box> esds = Find(boxes, "esds")) {
        // The descriptor layout is the same for sound and video, so a scratch video track receives
        // the fields and only its decoder specific bytes are used.
        PhoneVideoTrack config;
        ReadEsds(b, *esds, config);
        const Bytes& asc = config.decoderSpecificInfo;
        if (asc.size() >= 2) {
            // For the bytes 12 10, the object type is 0x12 >> 3 = 2 and the channel count is (0x10
            // >> 3) & 15 = 2.
            sound.audioObjectType = asc[0] >> 3;
            sound.configChannels = (asc[1] >> 3) & 0x0f;  // after 5 bits of type, 4 of frequency index
        }
    }
}

// Fills `track` as it goes, so after a false return it may be partly filled and the caller has to
// reset it.
bool ReadVideoTrack(const Bytes& b, const Box& trak, PhoneVideoTrack& track)
{
    const std::vector<Box> trakBoxes = Inside(b, trak);
    const std::optional<Box> mdia = Find(trakBoxes, "mdia");
    if (!mdia)
        return false;
    const std::vector<Box> mdiaBoxes = Inside(b, *mdia);
    const std::optional<Box> hdlr = Find(mdiaBoxes, "hdlr");
    const std::optional<Box> mdhd = Find(mdiaBoxes, "mdhd");
    const std::optional<Box> minf = Find(mdiaBoxes, "minf");
    if (!hdlr || !mdhd || !minf || U32(b, hdlr->body + 8) != 0x76696465)  // "vide"
        return false;
    // Version 1 stores the two dates before the timescale in 8 bytes each instead of 4, which
    // moves it from offset 12 to 20.
    track.timescale = b[mdhd->body] == 1 ? U32(b, mdhd->body + 20) : U32(b, mdhd->body + 12);
    const std::optional<Box> stbl = Find(Inside(b, *minf), "stbl");
    if (!stbl)
        return false;
    const std::vector<Box> stblBoxes = Inside(b, *stbl);
    const std::optional<Box> stsd = Find(stblBoxes, "stsd");
    const std::optional<Box> stsz = Find(stblBoxes, "stsz");
    const std::optional<Box> stts = Find(stblBoxes, "stts");
    const std::optional<Box> stco = Find(stblBoxes, "stco");
    if (!stsd || !stsz || !stts || !stco)
        return false;
    const std::vector<Box> entries = Inside(b, *stsd, 8);
    if (entries.empty())
        return false;
    ReadSampleEntry(b, entries.front(), track);

    // A non-zero fixed size applies to every sample and no table is read; with 0 each sample has
    // its own entry.
    const uint32_t fixedSize = U32(b, stsz->body + 4);
    const uint32_t count = U32(b, stsz->body + 8);
    for (uint32_t i = 0; i < count; ++i)
        track.sampleSizes.push_back(fixedSize ? fixedSize : U32(b, stsz->body + 12 + 4 * size_t{i}));
    // Each run gives a number of samples and their shared duration. A run of 3 samples with delta
    // 40 gives 0, 40 and 80, and the closing entry is 120.
    int64_t time = 0;
    const uint32_t runs = U32(b, stts->body + 4);
    for (uint32_t r = 0; r < runs; ++r) {
        const uint32_t samples = U32(b, stts->body + 8 + 8 * size_t{r});
        const uint32_t delta = U32(b, stts->body + 12 + 8 * size_t{r});
        for (uint32_t s = 0; s < samples; ++s, time += delta)
            track.sampleTimes.push_back(time);
    }
    track.sampleTimes.push_back(time);  // the end of the last sample closes the list
    // The first chunk starts with the track's first sample, so its offset and the first size are
    // enough to copy that sample.
    const uint32_t firstChunk = U32(b, stco->body + 8);
    if (!track.sampleSizes.empty() && firstChunk + size_t{track.sampleSizes[0]} <= b.size())
        track.firstSample.assign(b.begin() + firstChunk, b.begin() + firstChunk + track.sampleSizes[0]);
    // Holds only when the time runs cover exactly as many samples as the size table lists.
    return track.sampleTimes.size() == track.sampleSizes.size() + 1;
}

// Reads bits from the most significant end of each byte. It keeps a reference, so the data must
// outlive it; `from` counts bytes. Past the end it delivers zeros and sets a flag that stays set,
// which lets a parser read straight through and check Overrun once at the end.
class Bits {
public:
    explicit Bits(const Bytes& data, size_t from = 0) : m_data(data), m_bit(from * 8) {}
    unsigned Read(int count)
    {
        unsigned value = 0;
        for (int i = 0; i < count; ++i, ++m_bit) {
            const size_t byte = m_bit / 8;
            m_overrun = m_overrun || byte >= m_data.size();
            value = (value << 1) | (byte < m_data.size() ? (m_data[byte] >> (7 - m_bit % 8)) & 1u : 0u);
        }
        return value;
    }
    bool Overrun() const { return m_overrun; }

private:
    const Bytes& m_data;
    size_t m_bit;
    bool m_overrun = false;
};

// Finds 00 00 01 followed by a byte from low to high, both included. Returns the offset of the
// first zero, so the payload is 4 further on, or data.size() when there is none.
size_t StartCode(const Bytes& data, uint8_t low, uint8_t high)
{
    for (size_t i = 0; i + 4 <= data.size(); ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] >= low && data[i + 3] <= high)
            return i;
    return data.size();
}

}  // namespace

PhoneFile ReadPhoneFile(const std::string& path)
{
    PhoneFile file;
    std::ifstream in(path, std::ios::binary);
    const Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.empty()) {
        file.error = "cannot read " + path;
        return file;
    }
    const std::vector<Box> top = Children(b, 0, b.size());
    if (const std::optional<Box> ftyp = Find(top, "ftyp")) {
        file.majorBrand.assign(reinterpret_cast<const char*>(&b[ftyp->body]), 4);
        // Starts after the major brand and the four-byte minor version: a 24-byte ftyp at offset 0
        // has its compatible brands at 16 and 20.
        for (size_t at = ftyp->body + 8; at + 4 <= ftyp->at + ftyp->size; at += 4)
            file.compatibleBrands.emplace_back(reinterpret_cast<const char*>(&b[at]), 4);
    }
    const std::optional<Box> moov = Find(top, "moov");
    if (!moov) {
        file.error = "no movie box";
        return file;
    }
    // Sound comes first because the video loop returns at its first readable track. The first
    // sound track with a sample entry is the one kept.
    for (const Box& box : Inside(b, *moov))
        if (box.type == "trak" && file.sound.entryType.empty())
            ReadSoundTrack(b, box, file.sound);
    for (const Box& box : Inside(b, *moov)) {
        if (box.type == "trak" && ReadVideoTrack(b, box, file.video)) {
            file.ok = true;
            return file;
        }
        // Clears what a rejected track left behind, so the next one starts from defaults.
        file.video = PhoneVideoTrack{};
    }
    file.error = "no readable video track";
    return file;
}

// Takes the unit with its header byte but without a start code. Profile, constraint flags and
// level are filled before the early returns below, so they can be used even when ok was not set.
H264SequenceParameters ParseH264SequenceParameters(const std::vector<uint8_t>& nal)
{
    H264SequenceParameters sps;
    if (nal.size() < 5 || (nal[0] & 0x1f) != 7)
        return sps;
    // Emulation prevention bytes out first.
    Bytes rbsp;
    for (size_t i = 1; i < nal.size(); ++i) {
        // An encoder puts a 3 after two zero bytes so that no start code appears in the payload.
        // Left in, it would shift every field after it.
        if (i >= 3 && nal[i] == 3 && nal[i - 1] == 0 && nal[i - 2] == 0)
            continue;
        rbsp.push_back(nal[i]);
    }
    Bits bits(rbsp);
    // Exp-Golomb: count zeros up to the first 1, then read that many bits more. 00101 has two
    // zeros, so the value is 3 + 1 = 4.
    auto ue = [&bits] {
        int zeros = 0;
        while (bits.Read(1) == 0 && zeros < 32 && !bits.Overrun())
            ++zeros;
        return (1u << zeros) - 1 + bits.Read(zeros);
    };
    sps.profile = static_cast<int>(bits.Read(8));
    sps.constraintFlags = static_cast<int>(bits.Read(8));
    sps.level = static_cast<int>(bits.Read(8));
    ue();  // seq_parameter_set_id
    if (sps.profile != 66 && sps.profile != 77 && sps.profile != 88)
        return sps;  // the high profiles' chroma and scaling fields are not read here
    ue();  // log2_max_frame_num_minus4
    const unsigned pocType = ue();
    // Type 0 carries one more field and type 2 none; type 1 has a list that is not read, so
    // parsing stops there.
    if (pocType == 0) {
        ue();
    } else if (pocType == 1) {
        return sps;
    }
    ue();          // max_num_ref_frames
    bits.Read(1);  // gaps_in_frame_num_value_allowed_flag
    const unsigned widthMbs = ue() + 1;
    const unsigned heightUnits = ue() + 1;
    const unsigned frameMbsOnly = bits.Read(1);
    if (!frameMbsOnly)
        bits.Read(1);
    bits.Read(1);  // direct_8x8_inference_flag
    unsigned cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
    if (bits.Read(1)) {
        cropLeft = ue();
        cropRight = ue();
        cropTop = ue();
        cropBottom = ue();
    }
    sps.width = static_cast<int>(widthMbs * 16 - 2 * (cropLeft + cropRight));
    // Without frame-only coding a height unit covers two macroblock rows and a crop step counts
    // double. Frame-only, with 68 units and a bottom crop of 4, gives 1088 - 8 = 1080.
    sps.height = static_cast<int>((2 - frameMbsOnly) * heightUnits * 16 - 2 * (2 - frameMbsOnly) * (cropTop + cropBottom));
    sps.ok = !bits.Overrun();
    return sps;
}

H263PictureHeader ParseH263PictureHeader(const std::vector<uint8_t>& data)
{
    static const int kSizes[][2] = {{0, 0}, {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
    H263PictureHeader header;
    Bits bits(data);
    // The code is 22 bits long, sixteen zeros and then 100000, so it ends inside the third byte.
    if (bits.Read(22) != 0x20)  // picture start code
        return header;
    bits.Read(8);  // temporal reference
    if (bits.Read(2) != 2)
        return header;
    bits.Read(3);  // split screen, document camera, freeze release
    int format = static_cast<int>(bits.Read(3));
    // Format 7 announces the extended header. Its source format is present only when the next
    // three bits are 1; for other values parsing ends without a size.
    if (format == 7) {
        header.plusType = true;
        const unsigned ufep = bits.Read(3);
        if (ufep != 1)
            return header;
        format = static_cast<int>(bits.Read(3));
        header.customClock = bits.Read(1) != 0;
        bits.Read(10 + 4);  // optional modes, then 1000
        bits.Read(9);       // MPPTYPE
        if (bits.Read(1))   // CPM
            bits.Read(2);   // PSBI
        if (format == 6) {
            const unsigned aspect = bits.Read(4);
            // The custom size is stored in units of four pixels, the width less one: 79 gives 320,
            // and a height field of 60 gives 240.
            header.width = static_cast<int>(bits.Read(9) + 1) * 4;
            bits.Read(1);
            header.height = static_cast<int>(bits.Read(9)) * 4;
            if (aspect == 15)
                bits.Read(16);
        }
    }
    header.sourceFormat = format;
    if (format >= 1 && format <= 5) {
        header.width = kSizes[format][0];
        header.height = kSizes[format][1];
    }
    header.ok = !bits.Overrun() && header.width > 0;
    return header;
}

Mpeg4Configuration ParseMpeg4Configuration(const std::vector<uint8_t>& data)
{
    Mpeg4Configuration config;
    // The profile byte follows the start code. If the code isn't found, vos equals data.size() and
    // the check below fails, leaving the default.
    const size_t vos = StartCode(data, 0xB0, 0xB0);
    if (vos + 4 < data.size())
        config.profileAndLevel = data[vos + 4];
    const size_t vol = StartCode(data, 0x20, 0x2F);
    if (vol >= data.size())
        return config;
    Bits bits(data, vol + 4);
    bits.Read(1 + 8);
    if (bits.Read(1))
        bits.Read(7);
    if (bits.Read(4) == 15)
        bits.Read(16);
    if (bits.Read(1)) {
        bits.Read(3);
        // Only the position matters for these 79 bits of buffer parameters; the value is dropped.
        if (bits.Read(1))
            bits.Read(79);
    }
    if (bits.Read(2) != 0)
        return config;  // not rectangular
    bits.Read(1);
    const unsigned resolution = bits.Read(16);
    // The optional fixed increment takes as many bits as are needed to count below the resolution,
    // at least one: 25 needs 5 and 30000 needs 15. A wrong width here would misplace both
    // dimensions.
    int incrementBits = 1;
    while ((1u << incrementBits) < resolution)
        ++incrementBits;
    bits.Read(1);
    if (bits.Read(1))
        bits.Read(incrementBits);
    bits.Read(1);
    config.width = static_cast<int>(bits.Read(13));
    bits.Read(1);
    config.height = static_cast<int>(bits.Read(13));
    config.ok = !bits.Overrun() && config.profileAndLevel >= 0;
    return config;
}

double TrackBitRate(const PhoneVideoTrack& track)
{
    if (track.sampleSizes.empty() || track.timescale == 0)
        return 0;
    double bits = 0;
    for (uint32_t size : track.sampleSizes)
        bits += size * 8.0;
    // The last time is the end of the last sample, so its duration counts too: 25 samples of 1000
    // bytes over one second give 200000 bit/s.
    const double seconds = static_cast<double>(track.sampleTimes.back() - track.sampleTimes.front()) / track.timescale;
    return seconds > 0 ? bits / seconds : 0;
}

// Tries a one-second window from each sample's start, since a peak window can be taken to begin at
// a sample. The end is exclusive: with timescale 1000 and samples at 0, 500 and 1000, the first
// window holds two.
int64_t PeakOneSecondBits(const PhoneVideoTrack& track)
{
    int64_t peak = 0;
    for (size_t first = 0; first < track.sampleSizes.size(); ++first) {
        int64_t bits = 0;
        for (size_t i = first; i < track.sampleSizes.size() &&
             track.sampleTimes[i] - track.sampleTimes[first] < static_cast<int64_t>(track.timescale);
             ++i)
            bits += track.sampleSizes[i] * 8LL;
        peak = std::max(peak, bits);
    }
    return peak;
}

// Drains the bucket at bitRate between samples, never below empty, and adds each sample whole at
// its own time. With 8000 bit/s, a 10000-bit buffer and 1000-byte samples half a second apart, the
// second sample brings it to 4000 + 8000 = 12000 and the result is false. Filling the buffer
// exactly still fits, as does a track without samples.
bool FitsLeakyBucket(const PhoneVideoTrack& track, double bitRate, double bufferBits)
{
    double fullness = 0;
    for (size_t i = 0; i < track.sampleSizes.size(); ++i) {
        if (i > 0) {
            const double elapsed = static_cast<double>(track.sampleTimes[i] - track.sampleTimes[i - 1]) / track.timescale;
            fullness = std::max(0.0, fullness - bitRate * elapsed);
        }
        fullness += track.sampleSizes[i] * 8.0;
        if (fullness > bufferBits)
            return false;
    }
    return true;
}

}  // namespace velmora::test
