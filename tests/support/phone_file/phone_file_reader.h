#pragma once
// Reads a 3GP/3G2 file as a phone's player would before playing it: the box tree down to the
// video sample entry and its label (`d263` and `bitr`, or `esds`), the video samples' sizes and
// times, and the headers at the start of the stream (the H.263 picture header, the MPEG-4
// visual object sequence and video object layer). Our own reader, independent of the muxer and
// of the engine's own label writer.
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

struct PhoneVideoTrack {
    std::string entryType;  // "s263", "mp4v" or "avc1"
    // d263
    bool hasD263 = false;
    std::string vendor;
    int h263Level = 0, h263Profile = 0;
    // bitr (inside s263)
    bool hasBitr = false;
    uint32_t bitrAverage = 0, bitrMaximum = 0;
    // esds: DecoderConfigDescriptor and its DecoderSpecificInfo
    bool hasEsds = false;
    uint32_t bufferSizeDB = 0, esdsMaxBitrate = 0, esdsAvgBitrate = 0;
    std::vector<uint8_t> decoderSpecificInfo;
    // avcC: the configuration record's profile, compatibility flags and level, and its first
    // sequence parameter set (NAL header first)
    bool hasAvcC = false;
    int avcProfile = 0, avcCompatibility = 0, avcLevel = 0;
    std::vector<uint8_t> sequenceParameterSet;
    // samples
    uint32_t timescale = 0;
    std::vector<uint32_t> sampleSizes;
    std::vector<int64_t> sampleTimes;  // decoding times in timescale units
    std::vector<uint8_t> firstSample;
};

// The sound track's sample entry as a phone's player reads it.
struct PhoneSoundTrack {
    std::string entryType;  // "samr", "sawb", "mp4a"
    bool hasDamr = false;   // AMR's decoder configuration box
    int audioObjectType = 0;  // mp4a: the AudioSpecificConfig's (2: AAC-LC)
    int configChannels = 0;   // mp4a: its channel configuration
    int sampleRate = 0;       // the entry's, Hz
    int channels = 0;         // the entry's channel count (a template field for AMR and AAC)
};

struct PhoneFile {
    bool ok = false;
    std::string error;
    std::string majorBrand;  // "3gp4", "3g2a"...
    std::vector<std::string> compatibleBrands;
    PhoneVideoTrack video;
    PhoneSoundTrack sound;
};

PhoneFile ReadPhoneFile(const std::string& path);

struct H263PictureHeader {
    bool ok = false;
    bool plusType = false;     // PLUSPTYPE: H.263 version 2
    int sourceFormat = 0;      // 1 sub-QCIF ... 5 16CIF, 6 custom (in PLUSPTYPE), 7 extended
    int width = 0, height = 0; // from the format, or the custom picture format
    bool customClock = false;  // custom picture clock frequency
};
H263PictureHeader ParseH263PictureHeader(const std::vector<uint8_t>& data);

struct Mpeg4Configuration {
    bool ok = false;
    int profileAndLevel = -1;  // visual object sequence header
    int width = 0, height = 0; // video object layer
};
Mpeg4Configuration ParseMpeg4Configuration(const std::vector<uint8_t>& data);

// An H.264 sequence parameter set (NAL header first), as a decoder reads it.
struct H264SequenceParameters {
    bool ok = false;
    int profile = 0, constraintFlags = 0, level = 0;
    int width = 0, height = 0;  // after cropping
};
H264SequenceParameters ParseH264SequenceParameters(const std::vector<uint8_t>& nal);

// Bits per second over the whole track (first sample's time to the last one's end).
double TrackBitRate(const PhoneVideoTrack& track);
// Most bits in any one-second window starting at a sample.
int64_t PeakOneSecondBits(const PhoneVideoTrack& track);
// True when a buffer of `bufferBits` that empties at `bitRate` never overflows as the samples
// enter it at their times: the decoder buffer rule of the H.263 and MPEG-4 levels.
bool FitsLeakyBucket(const PhoneVideoTrack& track, double bitRate, double bufferBits);

}  // namespace velmora::test
