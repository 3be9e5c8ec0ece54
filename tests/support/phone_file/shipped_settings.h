#pragma once
// The output settings the program ships: the window's first-start settings and the profiles of
// resources/dist/profiles.ini (frame rate index 0 is 14.985, index 2 is 25), as the phone-level
// tests and benchmark convert them.

namespace velmora::test {

struct ShippedSettings {
    const char* name;  // usable in test names
    int width, height;
    double frameRate;
    int kbps;  // video
};

inline constexpr ShippedSettings kShippedSettings[] = {
    {"Default", 128, 96, 25.0, 118},
    {"OlderPhones", 176, 144, 14.985, 96},
    {"MostPhones", 176, 144, 25.0, 128},
    {"Mms", 128, 96, 14.985, 48},
    {"LargeScreens", 352, 288, 25.0, 384},
    {"Smartphones", 320, 240, 25.0, 320},
    {"VideoCalls", 176, 144, 14.985, 64},
};

// The profiles that name H.264 and AAC-LC: shipped for those codecs only.
inline constexpr ShippedSettings kShippedH264Settings[] = {
    {"FeaturePhones", 320, 240, 14.985, 256},
    {"MusicPhones", 176, 144, 14.985, 128},
};

}  // namespace velmora::test
