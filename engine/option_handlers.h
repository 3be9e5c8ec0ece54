#pragma once
// The option handlers that convert, validate and store a value, or act at once. Validation
// failures write an "A>" message and, where the option demands it, end the engine call
// (EngineFatal). Each takes the option's value text (null for options without one).
#include <cstdint>

namespace velmora {

// Families shared by many rows.
void SetTime(int64_t& variable, const char* value);  // duration text -> µs
void SetKilo(int& variable, const char* value);      // kbit/s -> bit/s
void SetLambda(int& variable, const char* value);    // quantiser -> lambda (× 118)
void SetTag(unsigned& variable, const char* value);  // number or four-character code

// Rows that validate or act.
void OptFormat(const char* value);       // -f
void OptImageFormat(const char* value);  // -img
void OptInputFile(const char* value);    // -i
void OptTimestamp(const char* value);    // -timestamp
void OptVerbosity(const char* value);    // -v
void OptTarget(const char* value);       // -target
void OptFrameRate(const char* value);    // -r
void OptFrameSize(const char* value);    // -s
void OptAspect(const char* value);       // -aspect
void OptCropTop(const char* value);
void OptCropBottom(const char* value);
void OptCropLeft(const char* value);
void OptCropRight(const char* value);
void OptPadTop(const char* value);
void OptPadBottom(const char* value);
void OptPadLeft(const char* value);
void OptPadRight(const char* value);
void OptPadColor(const char* value);     // -padcolor RRGGBB
void OptVideoCodec(const char* value);   // -vcodec
void OptAudioCodec(const char* value);   // -acodec
void OptPass(const char* value);         // -pass
void OptPixelFormat(const char* value);  // -pix_fmt
void OptQscale(const char* value);
void OptQmin(const char* value);
void OptQmax(const char* value);
void OptMbLmin(const char* value);
void OptMbLmax(const char* value);
void OptQdiff(const char* value);
void OptQsquish(const char* value);
void OptLelim(const char* value);
void OptCelim(const char* value);
void OptBFrames(const char* value);           // -bf
void OptMotionEstimation(const char* value);  // -me
void OptIntraMatrix(const char* value);
void OptInterMatrix(const char* value);
void OptGrab(const char* value);         // -grab
void OptStreamMap(const char* value);    // -map
void OptMetaDataMap(const char* value);  // -map_meta_data
void OptBitexact(const char* value);

// True when the library has a still-image format of that name ("png", "jpeg", "bmp"...).
bool IsImageFormat(const char* name);

// Reads "c0,c1,...,c63" into 64 coefficients; false (and `commas` = commas found) when fewer
// than 64 numbers are given.
bool ReadMatrix(const char* text, unsigned short matrix[64], int* commas);

// Motion-estimation method names, index 0 = method 1.
extern const char* const kMotionEstimationNames[6];

}  // namespace velmora
