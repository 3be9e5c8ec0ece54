#include "engine/phone/phone_label.h"

#include "base/file_handle.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

uint32_t ReadU32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }

void WriteU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

void WriteU24(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 16);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v);
}

uint32_t Clamp32(int64_t v) { return v < 0 ? 0 : v > 0xffffffffLL ? 0xffffffffu : static_cast<uint32_t>(v); }

// A box inside the movie box held in memory: where it starts and how long it is.
struct Box {
    size_t at = 0;
    size_t size = 0;
    size_t body = 8;  // header length: where the children or fields start
};

// The first child of `parent` of that type, starting `skip` bytes into the parent's body.
bool FindChild(const Bytes& moov, const Box& parent, const char* type, Box* found, size_t skip = 0)
{
    size_t at = parent.at + parent.body + skip;
    const size_t end = parent.at + parent.size;
    while (at + 8 <= end) {
        const size_t size = ReadU32(&moov[at]);
        if (size < 8 || at + size > end)
            return false;  // 64-bit or broken sizes do not occur in a movie box this small
        if (std::memcmp(&moov[at + 4], type, 4) == 0) {
            *found = Box{at, size, 8};
            return true;
        }
        at += size;
    }
    return false;
}

// A track's sample entry and the boxes above it, outermost first.
struct EntryPath {
    Box chain[6];  // trak, mdia, minf, stbl, stsd, sample entry
};

// The first entry of `entryType` in a track of `handler` ("vide", "soun"); `entryFields` is the
// length of the entry's header and fixed fields, which come before its boxes.
bool FindEntry(const Bytes& moov, const char* handler, const char* entryType, size_t entryFields, EntryPath* path)
{
    const Box root{0, moov.size(), 8};
    size_t skip = 0;
    Box trak;
    while (FindChild(moov, root, "trak", &trak, skip)) {
        skip = trak.at + trak.size - root.body;
        Box mdia, hdlr, minf, stbl, stsd, entry;
        if (!FindChild(moov, trak, "mdia", &mdia) || !FindChild(moov, mdia, "hdlr", &hdlr) || hdlr.size < 20 ||
            std::memcmp(&moov[hdlr.at + 16], handler, 4) != 0)
            continue;
        if (!FindChild(moov, mdia, "minf", &minf) || !FindChild(moov, minf, "stbl", &stbl) ||
            !FindChild(moov, stbl, "stsd", &stsd))
            continue;
        stsd.body = 16;  // version, flags and the entry count come before the entries
        if (!FindChild(moov, stsd, entryType, &entry))
            continue;
        entry.body = entryFields;
        *path = EntryPath{{trak, mdia, minf, stbl, stsd, entry}};
        return entry.size >= entry.body;
    }
    return false;
}

// The visual sample entry's fixed fields take 86 bytes with its header, the audio one's 36.
bool FindVideoEntry(const Bytes& moov, const char* entryType, EntryPath* path)
{
    return FindEntry(moov, "vide", entryType, 86, path);
}

// H.263: the level and profile in `d263`, and a `bitr` box inside it after its fields, where
// 3GPP TS 26.244 places the BitrateBox (added when the muxer left none). Returns the bytes
// added to the movie box, or -1.
int LabelH263(Bytes& moov, const EntryPath& path, const PhoneLabel& label)
{
    const Box& entry = path.chain[5];
    Box d263, bitr;
    if (!FindChild(moov, entry, "d263", &d263) || d263.size < 15)
        return -1;
    moov[d263.at + 13] = static_cast<uint8_t>(label.level.number);
    moov[d263.at + 14] = static_cast<uint8_t>(label.level.profile);
    uint8_t fields[16];
    WriteU32(fields, 16);
    std::memcpy(fields + 4, "bitr", 4);
    WriteU32(fields + 8, Clamp32(label.avgBitRate));
    WriteU32(fields + 12, Clamp32(label.maxBitRate));
    d263.body = 15;  // vendor, decoder version, level and profile come before its boxes
    if (FindChild(moov, d263, "bitr", &bitr) && bitr.size == 16) {
        std::memcpy(&moov[bitr.at + 8], fields + 8, 8);
        return 0;
    }
    moov.insert(moov.begin() + static_cast<std::ptrdiff_t>(d263.at + d263.size), fields, fields + 16);
    for (const Box& box : path.chain)
        WriteU32(&moov[box.at], ReadU32(&moov[box.at]) + 16);
    WriteU32(&moov[d263.at], ReadU32(&moov[d263.at]) + 16);
    WriteU32(&moov[0], ReadU32(&moov[0]) + 16);
    return 16;
}

// Reads an MPEG-4 descriptor header at `at`: its tag, and its length after the size bytes.
bool ReadDescriptor(const Bytes& moov, size_t& at, size_t end, uint8_t* tag, size_t* length)
{
    if (at + 2 > end)
        return false;
    *tag = moov[at++];
    size_t size = 0;
    for (int i = 0; i < 4 && at < end; ++i) {
        const uint8_t b = moov[at++];
        size = (size << 7) | (b & 0x7f);
        if (!(b & 0x80))
            break;
    }
    *length = size;
    return at + size <= end;
}

// MPEG-4: buffer size and rates of the decoder configuration, and the indication in the
// visual object sequence header it carries. Sizes do not change.
int LabelMpeg4(Bytes& moov, const EntryPath& path, const PhoneLabel& label)
{
    Box esds;
    if (!FindChild(moov, path.chain[5], "esds", &esds) || esds.size < 12)
        return -1;
    const size_t end = esds.at + esds.size;
    size_t at = esds.at + 12;  // header, version and flags
    uint8_t tag = 0;
    size_t length = 0;
    if (!ReadDescriptor(moov, at, end, &tag, &length) || tag != 3 || at + 3 > end)
        return -1;
    const uint8_t flags = moov[at + 2];
    at += 3;  // ES_ID, flags
    if (flags & 0x80)
        at += 2;
    if (flags & 0x40 && at < end)
        at += 1 + moov[at];
    if (flags & 0x20)
        at += 2;
    if (!ReadDescriptor(moov, at, end, &tag, &length) || tag != 4 || length < 13)
        return -1;
    WriteU24(&moov[at + 2], Clamp32(label.level.bufferBits / 8));
    WriteU32(&moov[at + 5], Clamp32(label.maxBitRate));
    WriteU32(&moov[at + 9], Clamp32(label.avgBitRate));
    const size_t configEnd = at + length;
    at += 13;
    if (!ReadDescriptor(moov, at, configEnd, &tag, &length) || tag != 5)
        return -1;
    for (size_t i = at; i + 4 < at + length; ++i) {
        if (moov[i] == 0 && moov[i + 1] == 0 && moov[i + 2] == 1 && moov[i + 3] == 0xB0) {
            moov[i + 4] = label.level.indication;
            return 0;
        }
    }
    return -1;
}

int LastError() { return AVERROR(errno ? errno : EIO); }

// H.264: the profile, constraint flags and level of the `avcC` record and of the sequence
// parameter sets it carries, which the decoder reads, both set to the level met. Sizes do not
// change: the three bytes follow the NAL header unescaped.
int LabelH264(Bytes& moov, const EntryPath& path, const PhoneLabel& label)
{
    Box avcC;
    if (!FindChild(moov, path.chain[5], "avcC", &avcC) || avcC.size < 8 + 7)
        return -1;
    const size_t end = avcC.at + avcC.size;
    size_t at = avcC.at + 8;
    const uint8_t profile = moov[at + 1];
    uint8_t flags = moov[at + 2];
    // Level 1b in Baseline is level_idc 11 with constraint_set3_flag; every other level leaves
    // the flag clear.
    flags = label.level.constraintSet3 ? (flags | 0x10) : (flags & ~0x10);
    const auto level = static_cast<uint8_t>(label.level.number);
    moov[at + 2] = flags;
    moov[at + 3] = level;
    const int spsCount = moov[at + 5] & 0x1f;
    at += 6;
    for (int i = 0; i < spsCount; ++i) {
        if (at + 2 > end)
            return -1;
        const size_t length = (size_t{moov[at]} << 8) | moov[at + 1];
        at += 2;
        if (length < 4 || at + length > end || (moov[at] & 0x1f) != 7 || moov[at + 1] != profile)
            return -1;
        moov[at + 2] = flags;
        moov[at + 3] = level;
        at += length;
    }
    return 0;
}

}  // namespace

namespace {

// Opens the file, reads its movie box, lets `edit` change it (growing it is allowed: the movie box
// must be the file's last box, so no sample moves) and writes it back. `edit` returns -1 when the
// box is not what it expects.
int EditMovieBox(const std::string& path, const std::function<int(Bytes&)>& edit)
{
    FilePtr file(std::fopen(path.c_str(), "r+b"));
    if (!file)
        return LastError();
    // Walk the top-level boxes to the movie box; it must be the last one, so that it can grow
    // without moving any sample.
    int64_t at = 0;
    int64_t moovAt = -1;
    int64_t moovSize = 0;
    uint8_t header[16];
    for (;;) {
        if (std::fseek(file.get(), static_cast<long>(at), SEEK_SET) != 0)
            return LastError();
        const size_t got = std::fread(header, 1, 16, file.get());
        if (got == 0)
            break;
        if (got < 8)
            return AVERROR_INVALIDDATA;
        int64_t size = ReadU32(header);
        if (size == 1 && got == 16)
            size = (static_cast<int64_t>(ReadU32(header + 8)) << 32) | ReadU32(header + 12);
        else if (size == 0)
            break;  // runs to the end of the file
        if (size < 8)
            return AVERROR_INVALIDDATA;
        if (std::memcmp(header + 4, "moov", 4) == 0) {
            moovAt = at;
            moovSize = size;
        } else if (moovAt >= 0) {
            return AVERROR_INVALIDDATA;  // something follows the movie box
        }
        at += size;
    }
    if (moovAt < 0 || moovSize > (64 << 20))
        return AVERROR_INVALIDDATA;

    Bytes moov(static_cast<size_t>(moovSize));
    if (std::fseek(file.get(), static_cast<long>(moovAt), SEEK_SET) != 0 ||
        std::fread(moov.data(), 1, moov.size(), file.get()) != moov.size())
        return LastError();
    if (edit(moov) < 0)
        return AVERROR_INVALIDDATA;
    errno = 0;
    if (std::fseek(file.get(), static_cast<long>(moovAt), SEEK_SET) != 0 ||
        std::fwrite(moov.data(), 1, moov.size(), file.get()) != moov.size() || std::fflush(file.get()) != 0)
        return LastError();
    return 0;
}

// AMR wide band: TS 26.244 gives its `sawb` entry the same AMRSpecificBox as AMR-NB's `samr`
// (vendor, decoder version, the modes used, mode change period, frames per sample), which the
// muxer writes for AMR-NB only. Returns the bytes added, or -1.
int AddAmrWidebandBox(Bytes& moov)
{
    EntryPath path;
    if (!FindEntry(moov, "soun", "sawb", 36, &path))
        return 0;  // no AMR wide band here
    const Box& entry = path.chain[5];
    Box damr;
    if (FindChild(moov, entry, "damr", &damr))
        return 0;
    constexpr size_t kSize = 17;
    uint8_t box[kSize] = {};
    WriteU32(box, kSize);
    std::memcpy(box + 4, "damr", 4);
    std::memcpy(box + 8, "FFMP", 4);  // the encoder's maker, as the muxer names it for AMR-NB
    box[12] = 0;                      // decoder version
    box[13] = 0x01;                   // mode set: all nine modes
    box[14] = 0xff;
    box[15] = 0;  // mode change period: any frame
    box[16] = 1;  // frames per sample
    moov.insert(moov.begin() + static_cast<std::ptrdiff_t>(entry.at + entry.size), box, box + kSize);
    for (const Box& b : path.chain)
        WriteU32(&moov[b.at], ReadU32(&moov[b.at]) + kSize);
    WriteU32(&moov[0], ReadU32(&moov[0]) + kSize);
    return static_cast<int>(kSize);
}

}  // namespace

int WritePhoneLabel(const std::string& path, const PhoneLabel& label)
{
    if (!label.level.found)
        return AVERROR(EINVAL);
    return EditMovieBox(path, [&label](Bytes& moov) {
        EntryPath entry;
        if (label.level.codec == PhoneCodec::H263 && FindVideoEntry(moov, "s263", &entry))
            return LabelH263(moov, entry, label);
        if (label.level.codec == PhoneCodec::Mpeg4 && FindVideoEntry(moov, "mp4v", &entry))
            return LabelMpeg4(moov, entry, label);
        if (label.level.codec == PhoneCodec::H264 && FindVideoEntry(moov, "avc1", &entry))
            return LabelH264(moov, entry, label);
        return -1;
    });
}

int WriteSoundLabel(const std::string& path) { return EditMovieBox(path, AddAmrWidebandBox); }

}  // namespace velmora
