#pragma once
// Looks at conversion outputs from outside the engine: mediainfo (its own MP4/3GP parser) for
// container, codecs, sizes, rates and durations, and the FFmpeg decoders for the pictures.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct AVFrame;

namespace velmora::test {

struct MediaSummary {
    bool readable = false;
    std::string format, profile, brand;  // "MPEG-4", "3GPP Media Release 4", "3gp4"
    double durationMs = 0;
    int videoTracks = 0, audioTracks = 0;
    std::string videoFormat, videoCodecId;  // "H.263"/"s263", "MPEG-4 Visual"/"mp4v-20"
    int width = 0, height = 0;
    double frameRate = 0;
    double videoDurationMs = 0;
    int frameCount = 0;
    std::string audioFormat;  // "AMR"
    int sampleRate = 0, channels = 0;
    double audioDurationMs = 0;
};

MediaSummary ReadMediaInfo(const std::string& path);

// One decoded picture as planar 4:2:0.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> y, u, v;  // rows packed, chroma (width/2) × (height/2)
    uint8_t Y(int x, int yy) const { return y[static_cast<size_t>(yy) * width + x]; }
    uint8_t U(int x, int yy) const { return u[static_cast<size_t>(yy) * (width / 2) + x]; }
    uint8_t V(int x, int yy) const { return v[static_cast<size_t>(yy) * (width / 2) + x]; }
};

// Decodes picture number `index` (0-based, in presentation order) of the first video stream.
bool DecodePicture(const std::string& path, int index, Picture& picture);

// Decodes every frame of the file's best stream of the kind (AVMEDIA_TYPE_VIDEO or _AUDIO) and
// hands each to `take` with its presentation time in seconds on the file's timeline. False when
// the file or the stream cannot be read.
bool DecodeEach(const std::string& path, int mediaType, const std::function<void(const AVFrame&, double)>& take);

// What keeps the file's best video and sound streams from decoding cleanly (an error, or no
// frames), or empty when every packet of both decodes: what a strict player needs.
std::string DecodeProblems(const std::string& path);

// Peak signal-to-noise ratio of the luma planes of two pictures of one size, in dB (100 when
// they are equal, 0 when the sizes differ).
double LumaPsnr(const Picture& a, const Picture& b);

// Whole content of a file ("" when it cannot be read).
std::string FileBytes(const std::string& path);

// A folder of its own for this test program, removed at exit.
const std::string& TestFolder();

}  // namespace velmora::test
