#include "engine/plan/output_codecs.h"

#include <cstdlib>
#include <cstring>

namespace velmora {

const std::vector<VideoCodecRow>& VideoCodecs()
{
    static const std::vector<VideoCodecRow> rows = {
        {VideoCodecId::H263, "h263", "h263", "h263", "H263", "H.263", true, true, 4},
        // "xvid" is the engine's name for MPEG-4 Part 2 as phone files carry it.
        {VideoCodecId::Mpeg4, "mpeg4", "xvid", "mpeg4", "Mpeg4", "MPEG-4 Part 2", false, true, 4},
        // 3GPP Release 6 (TS 26.244, brand 3gp6); 3GPP2 files take it from C.S0050-B.
        {VideoCodecId::H264, "h264", "h264", "libx264", "H264", "H.264 Baseline", false, true, 6},
    };
    return rows;
}

const std::vector<SoundCodecRow>& SoundCodecs()
{
    static const std::vector<SoundCodecRow> rows = {
        // The program's first sound: the quality box keeps its list (the encoder takes the nearest
        // mode). Whole kbit/s figures the encoder snaps onto each mode; 7.4 kbit/s has no whole
        // figure of its own and is left out.
        {SoundCodecId::AmrNb, "amr_nb", "libopencore_amrnb", "AMR-NB", "AMR narrow band",
            {12, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384}, {8000, 44100, 48000}, 2,
            {{12200, 12, 32}, {10200, 10, 27}, {7950, 8, 21}, {6700, 7, 18}, {5900, 6, 16}, {5150, 5, 14},
                {4750, 4, 13}},
            12, 8000, true, 4, "plays on every 3GPP phone"},
        // 16 kHz speech; a 20 ms frame holds the mode's bits and a header byte. The encoder
        // takes the mode nearest the rate.
        {SoundCodecId::AmrWb, "amr_wb", "libvo_amrwbenc", "AMR-WB", "AMR wide band",
            {7, 9, 13, 14, 16, 18, 20, 23, 24}, {16000}, 1,
            {{23850, 24, 61}, {23050, 23, 59}, {19850, 20, 51}, {18250, 18, 47}, {15850, 16, 41}, {14250, 14, 37},
                {12650, 13, 33}, {8850, 9, 24}, {6600, 7, 18}},
            13, 16000, true, 4, "plays on most phones sold since about 2007"},
        {SoundCodecId::AacLc, "aac", "aac", "AAC-LC", "AAC-LC", {16, 24, 32, 48, 64, 96, 128},
            {16000, 22050, 24000, 32000, 44100, 48000}, 2,
            {{128000, 128, 0}, {96000, 96, 0}, {64000, 64, 0}, {48000, 48, 0}, {32000, 32, 0}, {24000, 24, 0},
                {16000, 16, 0}},
            32, 22050, true, 4, "plays on most phones sold since about 2005 and on every smartphone"},
    };
    return rows;
}

const VideoCodecRow& VideoCodecOf(VideoCodecId id)
{
    for (const VideoCodecRow& row : VideoCodecs())
        if (row.id == id)
            return row;
    return VideoCodecs().front();
}

const VideoCodecRow& VideoCodecByKey(const char* key)
{
    for (const VideoCodecRow& row : VideoCodecs())
        if (key != nullptr && std::strcmp(row.key, key) == 0)
            return row;
    return VideoCodecs().front();
}

const SoundCodecRow& SoundCodecOf(SoundCodecId id)
{
    for (const SoundCodecRow& row : SoundCodecs())
        if (row.id == id)
            return row;
    return SoundCodecs().front();
}

const SoundCodecRow& SoundCodecByKey(const char* key)
{
    for (const SoundCodecRow& row : SoundCodecs())
        if (key != nullptr && std::strcmp(row.key, key) == 0)
            return row;
    return SoundCodecs().front();
}

const AudioMode& NearestAudioMode(const SoundCodecRow& codec, int kbps)
{
    const int bps = kbps * 1000;
    size_t best = 0;
    for (size_t i = 1; i < codec.modes.size(); ++i)
        if (std::abs(codec.modes[i].bitsPerSecond - bps) < std::abs(codec.modes[best].bitsPerSecond - bps))
            best = i;
    return codec.modes[best];
}

}  // namespace velmora
