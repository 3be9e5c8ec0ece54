#pragma once
// The option handlers that convert, validate and store a value, or act at once. Validation
// failures write an "A>" message and, where the option demands it, end the engine call
// (EngineFatal). Each takes the option's value text (null for options without one).
#include <cstdint>

namespace velmora {

struct Conversion;

// Families shared by many rows.
void SetTime(int64_t& variable, const char* value);  // duration text -> µs
void SetKilo(int& variable, const char* value);      // kbit/s -> bit/s
void SetLambda(int& variable, const char* value);    // quantiser -> lambda (× 118)
void SetTag(unsigned& variable, const char* value);  // number or four-character code

// Rows that validate or act.
void OptFormat(Conversion& c, const char* value);       // -f
void OptImageFormat(Conversion& c, const char* value);  // -img
void OptInputFile(Conversion& c, const char* value);    // -i
void OptTimestamp(Conversion& c, const char* value);    // -timestamp
void OptVerbosity(Conversion& c, const char* value);    // -v
void OptTarget(Conversion& c, const char* value);       // -target
void OptFrameRate(Conversion& c, const char* value);    // -r
void OptFrameSize(Conversion& c, const char* value);    // -s
void OptAspect(Conversion& c, const char* value);       // -aspect
void OptCropTop(Conversion& c, const char* value);
void OptCropBottom(Conversion& c, const char* value);
void OptCropLeft(Conversion& c, const char* value);
void OptCropRight(Conversion& c, const char* value);
void OptPadTop(Conversion& c, const char* value);
void OptPadBottom(Conversion& c, const char* value);
void OptPadLeft(Conversion& c, const char* value);
void OptPadRight(Conversion& c, const char* value);
void OptPadColor(Conversion& c, const char* value);     // -padcolor RRGGBB
void OptVideoCodec(Conversion& c, const char* value);   // -vcodec
void OptAudioCodec(Conversion& c, const char* value);   // -acodec
void OptPass(Conversion& c, const char* value);         // -pass
void OptPixelFormat(Conversion& c, const char* value);  // -pix_fmt
void OptQscale(Conversion& c, const char* value);
void OptQmin(Conversion& c, const char* value);
void OptQmax(Conversion& c, const char* value);
void OptMbLmin(Conversion& c, const char* value);
void OptMbLmax(Conversion& c, const char* value);
void OptQdiff(Conversion& c, const char* value);
void OptQsquish(Conversion& c, const char* value);
void OptLelim(Conversion& c, const char* value);
void OptCelim(Conversion& c, const char* value);
void OptBFrames(Conversion& c, const char* value);           // -bf
void OptMotionEstimation(Conversion& c, const char* value);  // -me
void OptIntraMatrix(Conversion& c, const char* value);
void OptInterMatrix(Conversion& c, const char* value);
void OptGrab(Conversion& c, const char* value);         // -grab
void OptLoudness(Conversion& c, const char* value);     // -loudness
void OptStreamMap(Conversion& c, const char* value);    // -map
void OptMetaDataMap(Conversion& c, const char* value);  // -map_meta_data
void OptBitexact(Conversion& c, const char* value);

// True when the library has a still-image format of that name ("png", "jpeg", "bmp"...).
bool IsImageFormat(const char* name);

// Reads "c0,c1,...,c63" into 64 coefficients; false (and `commas` = commas found) when fewer
// than 64 numbers are given.
bool ReadMatrix(const char* text, unsigned short matrix[64], int* commas);

// Motion-estimation method names, index 0 = method 1.
extern const char* const kMotionEstimationNames[6];

}  // namespace velmora
