#pragma once
// The codecs a phone file can be made with, one row each: what the window offers, what the job
// passes to the engine, which encoder makes it, what its size plan reckons with and which phones
// play it. Adding a codec is adding a row here (and its tests); the panel, the settings, the
// job, the size plan, the encoder check and the phone-reach line read these rows.
//
// The first two video rows and the first sound row are the program's from the start: their
// places (the settings files keep the index) and names stay.
#include <vector>

namespace velmora {

enum class VideoCodecId { H263, Mpeg4, H264 };
enum class SoundCodecId { AmrNb, AmrWb, AacLc };

// One rate of a sound codec as the size plan reckons with it.
struct AudioMode {
    int bitsPerSecond;  // what the encoder writes at this mode
    int argumentKbps;   // the whole kbit/s figure "-ab" takes to reach it
    int frameBytes;     // one 20 ms frame as stored in the file (AMR); 0: a continuous rate (AAC)
};

struct VideoCodecRow {
    VideoCodecId id;
    const char* key;         // the job's and the profiles' name: "h263", "mpeg4", "h264"
    const char* engineName;  // what "-vcodec" takes
    const char* encoder;     // the codec library's encoder
    const char* panelText;   // the codec box's text
    const char* label;       // what people know it as
    bool h263Sizes;          // only H.263's sizes (standard ones, or multiples of 4 up to CIF)
    bool in3g2;              // 3GPP2 files may carry it
    int release;             // the 3GPP release that brought it into 3GP files
};

struct SoundCodecRow {
    SoundCodecId id;
    const char* key;         // "amr_nb", "amr_wb", "aac": the job's, the engine's, the profiles'
    const char* encoder;     // the codec library's encoder
    const char* panelText;   // the sound codec box's text
    const char* label;       // what people know it as
    std::vector<int> kbps;   // the quality box's rates, kbit/s, all channels together
    std::vector<int> sampleRates;  // Hz, the sample-rate box's rows
    int maxChannels;
    std::vector<AudioMode> modes;  // highest first, for the size plan
    int defaultKbps;               // what choosing the codec starts at
    int defaultSampleRate;
    bool in3g2;
    int release;
    const char* phones;  // which phones play it, in a phone owner's words
};

const std::vector<VideoCodecRow>& VideoCodecs();
const std::vector<SoundCodecRow>& SoundCodecs();

// The row of that id or key; the first row for an unknown key.
const VideoCodecRow& VideoCodecOf(VideoCodecId id);
const VideoCodecRow& VideoCodecByKey(const char* key);
const SoundCodecRow& SoundCodecOf(SoundCodecId id);
const SoundCodecRow& SoundCodecByKey(const char* key);

// The mode of `codec` nearest to `kbps` (all channels together).
const AudioMode& NearestAudioMode(const SoundCodecRow& codec, int kbps);

}  // namespace velmora
