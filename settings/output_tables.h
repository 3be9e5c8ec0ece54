#pragma once
// The fixed value tables behind the output settings panel's list boxes. Each choice is kept as
// an index into one of these tables plus the table's value.

namespace velmora {

struct FrameSizeRow {
    const char* text;  // resolution box text
    int width;
    int height;
};

inline constexpr FrameSizeRow kFrameSizes[] = {
    {"128 X 96", 128, 96},
    {"160 x 120", 160, 120},
    {"176 X 120", 176, 120},
    {"176 X 144", 176, 144},
    {"192 X 144", 192, 144},
    {"240 X 180", 240, 180},
    {"320 X 200", 320, 200},
    {"320 X 240", 320, 240},
    {"352 X 240", 352, 240},
    {"352 X 288", 352, 288},
    {"720 X 480", 720, 480},
    {"720 X 576", 720, 576},
};

// Box texts keep their trailing blanks.
inline constexpr const char* kFrameRateTexts[] = {"14.985", "23.975", "25.0  ", "29.97 "};
inline constexpr double kFrameRates[] = {14.985, 23.975, 25.0, 29.97};

inline constexpr const char* kAudioQualityTexts[] = {"12 kbps", "32 kbps", "48 kbps", "56 kbps", "64 kbps", "80 kbps",
    "96 kbps", "112 kbps", "128 kbps", "160 kbps", "192 kbps", "224 kbps", "256 kbps", "320 kbps", "384 kbps"};
inline constexpr int kAudioBitrates[] = {12, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};  // kbit/s

// The channel and sample-rate boxes offer only the first row; the other rows are reachable
// through profiles and the settings file.
inline constexpr const char* kChannelTexts[] = {"1 Channels, Mono"};
inline constexpr int kChannelCounts[] = {1, 2};
inline constexpr const char* kSampleRateTexts[] = {"8000 hz"};
inline constexpr int kSampleRates[] = {8000, 44100, 48000};  // Hz

// The codec box's rows, as engine/plan/output_codecs.h lists them (its rows' panel texts and keys).
inline constexpr const char* kVideoCodecTexts[] = {"H263", "Mpeg4", "H264"};
inline constexpr const char* kVideoCodecNames[] = {"h263", "mpeg4", "h264"};

inline constexpr const char* kOutputTypeTexts[] = {"3GP", "3G2"};
inline constexpr const char* kOutputExtensions[] = {".3gp", ".3g2"};

inline constexpr const char* kAspectRatioTexts[] = {"4:3", "16:9"};

template <typename T, int N> constexpr int tableSize(const T (&)[N]) { return N; }

// True when index names a row of the table.
template <typename T, int N> constexpr bool inTable(const T (&)[N], int index) { return index >= 0 && index < N; }

// Codec indices.
inline constexpr int kCodecH263 = 0;
inline constexpr int kCodecMpeg4 = 1;
inline constexpr int kCodecH264 = 2;

// H.263 sizes end at CIF: anything wider than 352 or taller than 288 must be MPEG-4 (or H.264).
constexpr bool needsMpeg4(int width, int height) { return width > 352 || height > 288; }
// The codec a size leaves: H.263 up to CIF, else MPEG-4; H.264 takes every size and stays.
constexpr int codecForSize(int chosen, int width, int height)
{
    return chosen == kCodecH264 ? kCodecH264 : needsMpeg4(width, height) ? kCodecMpeg4 : kCodecH263;
}

}  // namespace velmora
