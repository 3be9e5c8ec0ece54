#pragma once
// The least video a file can be made into at a picture size and frame rate: what the encoder
// writes at its coarsest quantiser (31). A rate asked below it cannot be met; the encoder then
// writes about this rate instead, and the window says so before the run.
#include <atomic>
#include <string>

namespace velmora {

struct CoarsestRateAsk {
    std::string path;
    bool mpeg4 = false;  // MPEG-4 Part 2, else H.263
    int width = 176;
    int height = 144;
    double frameRate = 15;
    double start = 0;  // the range converted, seconds
    double end = 0;
    // Set by another thread to end the measurement early (the answer is then 0); may be null.
    const std::atomic<bool>* cancel = nullptr;
};

// kbit/s, measured on three stretches of a second at a fifth, a half and four fifths of the
// range, with a key picture as often as a conversion writes them; 0 when the file gives no
// pictures or the encoder does not take the size.
double MeasureCoarsestVideoKbps(const CoarsestRateAsk& ask);

}  // namespace velmora
