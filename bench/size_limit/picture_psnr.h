#pragma once
// Luma PSNR of a converted file against its source: every picture of the output is compared
// with the source picture shown at the same time, scaled to the output's size.
#include <string>

namespace velmora::bench {

// Mean of the per-picture PSNR in dB (each picture capped at 99 dB); -1 when a file cannot be
// decoded. Only the first `seconds` of the source count when the output starts at 0.
double LumaPsnr(const std::string& source, const std::string& output);

// PSNR and SSIM (8 x 8 windows, the usual constants) of the luma, each the mean over the
// output's pictures against the same source pictures as LumaPsnr; both -1 when a file cannot
// be decoded.
struct LumaQuality {
    double psnr = -1;
    double ssim = -1;
};
LumaQuality CompareLuma(const std::string& source, const std::string& output);

}  // namespace velmora::bench
