/*
 * Turns the text of one option into fields of the conversion's options, or acts on it at once by
 * opening an input, applying a preset or changing the log level. The handlers share a few helpers
 * for clamping, codec lookup, crop and pad bands, matrices and number pairs. A call sees the
 * fields as earlier calls left them, so the order of options matters: a crop shrinks the frame
 * size that a later frame-size option fits and pads. A rejected value ends the call through Fatal,
 * or is logged and parsing goes on. Several handlers store the value before they check it.
 */
#include "engine/options/option_handlers.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

#include "base/c_locale_numbers.h"
#include "engine/report/engine_diagnostics.h"
#include "engine/options/capture_devices.h"
#include "engine/conversion.h"
#include "engine/engine_run.h"

namespace velmora {

// The position is the number: OptMotionEstimation stores the index plus one, so "epzs" gives 5. A
// name put in the middle would renumber those after it.
const char* const kMotionEstimationNames[6] = {"zero", "full", "log", "phods", "epzs", "x1"};

namespace {

// "-b 3000000" must not wrap around.
int ClampToInt(long long value)
{
    // The wide argument lets a caller multiply before narrowing: 3000000 times 1000 is 3000000000,
    // above INT_MAX, and comes back as 2147483647 instead of a negative number.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Names this build gives other codecs than the registry does: "xvid" asks for MPEG-4 Part 2 as
// the phone files carry it, from FFmpeg's own encoder, whose rate control holds a decoder
// buffer (libxvid's single pass takes none through FFmpeg and missed the asked rate by up to a
// fifth on detailed pictures) and which gives more PSNR at the same size (bench_quality).
// libxvid stays available by its registry name.
const char* RegistryNameOf(const char* name)
{
    if (std::strcmp(name, "xvid") == 0)
        return "mpeg4";
    // "h264" names the decoder in the registry; the phone files' H.264 comes from x264.
    if (std::strcmp(name, "h264") == 0)
        return "libx264";
    return name;
}

// First codec of the registry with that name and type (encoders and decoders alike); then the
// codec family of that name ("amr_nb"), preferring its encoder.
bool FindCodec(const char* name, AVMediaType type, AVCodecID* id, std::string* codecName)
{
    const char* registryName = RegistryNameOf(name);
    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
        if (codec->type == type && std::strcmp(codec->name, registryName) == 0) {
            *id = codec->id;
            *codecName = codec->name;
            return true;
        }
    }
    // The fallback looks up the name as typed, not its alias: with no libx264 in the registry,
    // "h264" still finds the H.264 family and the encoder the library prefers for it.
    const AVCodecDescriptor* family = avcodec_descriptor_get_by_name(name);
    if (family != nullptr && family->type == type) {
        *id = family->id;
        // A family that can only be decoded still counts as found: the id is set, the name is left
        // empty and the result is true.
        const AVCodec* encoder = avcodec_find_encoder(family->id);
        *codecName = encoder != nullptr ? encoder->name : "";
        return true;
    }
    return false;
}

// Both bounds are accepted. The callers store the value first and pass the stored field, so a
// rejected number is already in the options when Fatal runs.
void RejectUnlessInRange(const EngineLogger& log, int value, int low, int high, const char* message)
{
    if (value < low || value > high)
        log.Fatal("%s", message);
}

// Shared by the four crop options: `band` is stored first, then checked against the picture.
void CropBand(Conversion& c, int& band, const char* value, const char* side, bool vertical)
{
    EngineOptions& o = c.options;
    band = ParseLeadingInt(value);
    if (band < 0)
        c.log.Fatal("Incorrect %s crop size\n", side);
    if (band % 2 != 0) {
        const std::string capital = std::string(1, static_cast<char>(side[0] - 'a' + 'A')) + (side + 1);
        c.log.Fatal("%s crop size must be a multiple of 2\n", capital.c_str());
    }
    // Each accepted band shrinks the frame at once, so the next crop is checked against what is
    // left: a width of 640 becomes 624 after 16 on the left and 608 after 16 on the right.
    int& dimension = vertical ? o.frame_height : o.frame_width;
    if (band >= dimension) {
        c.log.Fatal("%s crop dimensions are outside the range of the original image.\n"
                         "Remember to crop first and scale second.\n",
            vertical ? "Vertical" : "Horizontal");
    }
    dimension -= band;
}

// Shared by the four pad options: the value is stored first, then checked. Returns false when
// the value was rejected.
bool PadBand(Conversion& c, int& band, const char* value, const char* side, bool fatal)
{
    band = ParseLeadingInt(value);
    const char* problem = nullptr;
    std::string message;
    if (band < 0) {
        message = std::string("Incorrect ") + side + " pad size\n";
        problem = "negative";
    } else if (band % 2 != 0) {
        message =
            std::string(1, static_cast<char>(side[0] - 'a' + 'A')) + (side + 1) + " pad size must be a multiple of 2\n";
        problem = "odd";
    }
    if (problem == nullptr)
        return true;
    if (fatal)
        c.log.Fatal("%s", message.c_str());
    c.log.Log(nullptr, kLogError, "%s", message.c_str());
    return false;
}

void StoreMatrix(const EngineLogger& log, std::vector<uint16_t>& target, const char* value)
{
    unsigned short matrix[64] = {};
    int commas = 0;
    if (!ReadMatrix(value, matrix, &commas))
        log.Fatal("Syntax error in matrix \"%s\" at coeff %d\n", value, commas);
    target.assign(matrix, matrix + 64);
}

void TwoIntegers(const char* value, int* first, int* second)
{
    const char* p = value;
    *first = static_cast<int>(ParseAnyBaseInt(p, &p));
    // Steps over one separator, whichever character it is, but not over the end of the text. "0:1"
    // gives 0 and 1.
    if (*p != '\0')
        ++p;
    *second = static_cast<int>(ParseAnyBaseInt(p, &p));
}

}  // namespace

void SetTime(int64_t& variable, const char* value)
{
    int64_t us = 0;
    // The 1 asks av_parse_time for a duration: "00:01:30" gives 90000000. Text it cannot read
    // gives 0 with no message.
    variable = av_parse_time(&us, value, 1) < 0 ? 0 : us;
}

void SetKilo(int& variable, const char* value)
{
    variable = ClampToInt(static_cast<long long>(ParseLeadingInt(value)) * 1000);
}

void SetLambda(int& variable, const char* value) { variable = SaturatedInt(ParseLeadingDouble(value) * 118); }

void SetTag(unsigned& variable, const char* value)
{
    const char* end = value;
    const long number = ParseAnyBaseInt(value, &end);
    // Only text that is a number through to its end is taken as one. "avc1" is not, and the loop
    // below packs it to 0x31637661.
    if (*end == '\0' && end != value) {
        variable = static_cast<unsigned>(number);
        return;
    }
    // A four-character code, lowest byte first; a shorter text leaves the missing bytes 0.
    unsigned tag = 0;
    // Without the step through unsigned char, a character above 127 could be negative and set all
    // the higher bytes of the tag.
    for (int i = 0; i < 4 && value[i] != '\0'; ++i)
        tag |= static_cast<unsigned>(static_cast<unsigned char>(value[i])) << (8 * i);
    variable = tag;
}

void OptFormat(Conversion& c, const char* value)
{
    EngineOptions& o = c.options;
    std::string name = value;
    if (name == "pgmyuv") {
        o.pgmyuv = true;
        name = "image2";
    }
    // Both lookups run because a name may belong to a reader, a writer or both; one hit is enough.
    // An unknown name leaves both fields null, replacing an earlier choice.
    o.file_iformat = av_find_input_format(name.c_str());
    o.file_oformat = av_guess_format(name.c_str(), nullptr, nullptr);
    // Capture devices are registered only when the plain lookups fail, and both lookups then have
    // to be repeated to see them.
    if (o.file_iformat == nullptr && o.file_oformat == nullptr && RegisterCaptureDevices()) {
        o.file_iformat = av_find_input_format(name.c_str());
        o.file_oformat = av_guess_format(name.c_str(), nullptr, nullptr);
    }
    if (o.file_iformat == nullptr && o.file_oformat == nullptr)
        c.log.Log(nullptr, kLogError, "Unknown input or output format: %s\n", name.c_str());
}

bool IsImageFormat(const char* name)
{
    // Every still-image format of the library has a "<name>_pipe" reader.
    const std::string reader = std::string(name) + "_pipe";
    return av_find_input_format(reader.c_str()) != nullptr;
}

void OptImageFormat(Conversion& c, const char* value)
{
    if (!IsImageFormat(value)) {
        c.log.Log(nullptr, kLogError, "Unknown image format: '%s'\n", value);
        return;
    }
    c.options.image_format = value;
}

void OptInputFile(Conversion& c, const char* value) { OpenInputFile(c, value); }

void OptTimestamp(Conversion& c, const char* value)
{
    int64_t us = 0;
    // The 0 asks for a date, not a duration; microseconds are cut to whole seconds. An unreadable
    // date stores 0.
    c.options.rec_timestamp = av_parse_time(&us, value, 0) < 0 ? 0 : us / 1000000;
}

void OptVerbosity(Conversion& c, const char* value)
{
    const int level = ParseLeadingInt(value);
    c.options.verbose = level;
    c.log.SetThreshold(level);
}

void OptTarget(Conversion& c, const char* value) { ApplyTargetPreset(c, value); }

void OptFrameRate(Conversion& c, const char* value)
{
    ScopedCLocale cLocale;  // the rate parser reads decimals with strtod
    AVRational rate{0, 1};
    // Parsed into a local, so a bad rate keeps the earlier one. Text such as "25" or "30000/1001"
    // is accepted.
    if (av_parse_video_rate(&rate, value) < 0) {
        c.log.Log(nullptr, kLogError, "Incorrect frame rate\n");
        return;
    }
    c.options.frame_rate = rate;
}

void OptFrameSize(Conversion& c, const char* value)
{
    EngineOptions& o = c.options;
    int width = 0;
    int height = 0;
    if (av_parse_video_size(&width, &height, value) < 0)
        c.log.Fatal("Incorrect frame size\n");
    // A size no picture buffer can hold is no size.
    if (!FitsPictureLimits(width, height))
        c.log.Fatal("Incorrect frame size\n");
    // With an even height and an even scaled height, the space to pad is even too, so both bands
    // can come out even.
    if (width % 2 != 0 || height % 2 != 0)
        c.log.Fatal("Frame size must be a multiple of 2\n");

    // The source's size may come from anywhere (an input, an earlier "-s", crop bands): the
    // ratios are worked out in 64 bits. The bands keep the picture's shape as shown: a source
    // with non-square pixels (a DVD, an HDV camcorder) is as wide as its pixels make it.
    const int64_t storedWidth = o.frame_width;
    const int64_t sourceHeight = o.frame_height;
    // Without a known source size there is no shape to keep, and this also keeps the divisions
    // below away from a zero height.
    const bool keepShape = o.fix_aspect && sourceHeight > 0 && storedWidth > 0;
    const double pixelAspect = o.source_pixel_aspect > 0 ? o.source_pixel_aspect : 1.0;
    // A stored width of 720 with a pixel aspect of 1.0667 counts as 768. The lower bound of 1
    // prevents a division by zero when a tiny width rounds to 0.
    const int64_t sourceWidth =
        keepShape ? std::max<int64_t>(1, std::llround(static_cast<double>(storedWidth) * pixelAspect)) : storedWidth;
    // Cleared so that a second size option does not widen the frame again.
    if (keepShape) {
        // The output's pixels are square: the pictures fill the frame in the shape they are shown.
        o.source_pixel_aspect = 0;
    }
    // Shapes are compared in thousandths, cut to integers: 1920x1080 and 1280x720 both give 1777
    // and need no bands. `keepShape` is tested first because the height may be 0.
    if (!keepShape || sourceWidth * 1000 / sourceHeight == int64_t{width} * 1000 / height) {
        o.frame_width = width;
        o.frame_height = height;
        if (keepShape)
            o.frame_aspect_ratio = static_cast<float>(width) / static_cast<float>(height);
        return;
    }
    // 1920x1080 into 640x480: 1333 is below 1777, the picture becomes 640x360, and the 120 spare
    // lines give 60 above and 60 below.
    if (int64_t{width} * 1000 / height < sourceWidth * 1000 / sourceHeight) {
        // Narrower than the picture: full width, bands above and below.
        const int scaledHeight = static_cast<int>(sourceHeight * width / sourceWidth / 2 * 2);
        o.frame_width = width;
        o.frame_height = scaledHeight;
        o.pad_left = o.pad_right = 0;
        const int band = height - scaledHeight;
        // Half the space, rounded down to an even number; the bottom takes the rest. 118 spare
        // lines split into 58 and 60.
        o.pad_top = band / 2 / 2 * 2;
        o.pad_bottom = band - o.pad_top;
        c.log.Log(nullptr, kLogInfo, "Frame width = %d , Frame height = %d ,pad top = %d ,pad bottom = %d\n", width,
            scaledHeight, o.pad_top, o.pad_bottom);
    } else {
        // Wider than the picture: full height, bands left and right.
        const int scaledWidth = static_cast<int>(sourceWidth * height / sourceHeight / 2 * 2);
        // 640x480 into 1280x720: the picture becomes 960x720 and the 320 spare columns give 160 on
        // each side.
        o.frame_height = height;
        o.frame_width = scaledWidth;
        o.pad_top = o.pad_bottom = 0;
        const int band = width - scaledWidth;
        o.pad_left = band / 2 / 2 * 2;
        o.pad_right = band - o.pad_left;
        c.log.Log(nullptr, kLogInfo, "Frame width = %d , height = %d\n", scaledWidth, height);
    }
    // Describes the picture without its bands: 640x360 inside 640x480 gives 1.778, not 1.333.
    o.frame_aspect_ratio = static_cast<float>(o.frame_width) / static_cast<float>(o.frame_height);
}

void OptAspect(Conversion& c, const char* value)
{
    double ratio = 0;
    if (const char* colon = std::strchr(value, ':')) {
        const char* end = value;
        const long x = ParseAnyBaseInt(value, &end, 10);
        long y = 0;
        // The first number has to end right at the colon; otherwise y stays 0, the ratio stays 0
        // and the option is refused below.
        if (end == colon)
            y = ParseAnyBaseInt(colon + 1, nullptr, 10);
        if (x > 0 && y > 0)
            ratio = static_cast<double>(x) / static_cast<double>(y);
    } else {
        ratio = ParseLeadingDouble(value);
    }
    if (ratio == 0)
        c.log.Fatal("Incorrect aspect ratio specification.\n");
    // Converting a double outside float's range is undefined, so it is limited first.
    c.options.frame_aspect_ratio = ratio > FLT_MAX ? FLT_MAX : ratio < -FLT_MAX ? -FLT_MAX : static_cast<float>(ratio);
}

void OptCropTop(Conversion& c, const char* value) { CropBand(c, c.options.crop_top, value, "top", true); }
void OptCropBottom(Conversion& c, const char* value)
{
    CropBand(c, c.options.crop_bottom, value, "bottom", true);
}
void OptCropLeft(Conversion& c, const char* value) { CropBand(c, c.options.crop_left, value, "left", false); }
void OptCropRight(Conversion& c, const char* value)
{
    CropBand(c, c.options.crop_right, value, "right", false);
}

void OptPadTop(Conversion& c, const char* value)
{
    // Parsing goes on after a bad top band; the rejected value is not kept, so the picture
    // never gets a negative or odd band.
    if (!PadBand(c, c.options.pad_top, value, "top", false))
        c.options.pad_top = 0;
}
void OptPadBottom(Conversion& c, const char* value) { PadBand(c, c.options.pad_bottom, value, "bottom", true); }
void OptPadLeft(Conversion& c, const char* value) { PadBand(c, c.options.pad_left, value, "left", true); }
void OptPadRight(Conversion& c, const char* value) { PadBand(c, c.options.pad_right, value, "right", true); }

void OptPadColor(Conversion& c, const char* value)
{
    const int rgb = static_cast<int>(ParseAnyBaseInt(value, nullptr, 16));
    const int r = rgb >> 16;
    const int g = (rgb >> 8) & 0xFF;
    const int b = rgb & 0xFF;
    int* yuv = c.options.pad_color;
    // The weights are in 1/1024 and add up to 1024, so white gives exactly 255; adding 512 rounds.
    // Red, FF0000, comes out as 76, 85, 255.
    yuv[0] = (306 * r + 601 * g + 117 * b + 512) >> 10;
    yuv[1] = ((512 * b - 339 * g - 173 * r + 511) >> 10) + 128;
    // With 512 in place of 511, pure red would give 131072 >> 10 = 128, and 256 after the offset,
    // which no longer fits a byte.
    yuv[2] = ((512 * r - 429 * g - 83 * b + 511) >> 10) + 128;
}

void OptVideoCodec(Conversion& c, const char* value)
{
    EngineOptions& o = c.options;
    if (std::strcmp(value, "copy") == 0) {
        o.video_stream_copy = 1;
        return;
    }
    if (!FindCodec(value, AVMEDIA_TYPE_VIDEO, &o.video_codec_id, &o.video_codec_name))
        c.log.Fatal("Unknown video codec '%s'\n", value);
}

void OptAudioCodec(Conversion& c, const char* value)
{
    EngineOptions& o = c.options;
    if (std::strcmp(value, "copy") == 0) {
        o.audio_stream_copy = 1;
        return;
    }
    if (!FindCodec(value, AVMEDIA_TYPE_AUDIO, &o.audio_codec_id, &o.audio_codec_name))
        c.log.Fatal("Unknown audio codec '%s'\n", value);
}

void OptPass(Conversion& c, const char* value)
{
    const int pass = ParseLeadingInt(value);
    if (pass != 1 && pass != 2)
        c.log.Fatal("pass number can be only 1 or 2\n");
    c.options.do_pass = pass;
}

void OptPixelFormat(Conversion& c, const char* value) { c.options.frame_pix_fmt = av_get_pix_fmt(value); }

void OptQscale(Conversion& c, const char* value)
{
    const float q = ParseLeadingFloat(value);
    c.options.video_qscale = q;
    if (q < 0.01f || q > 255)
        c.log.Fatal("qscale must be >= 0.01 and <= 255\n");
}

void OptQmin(Conversion& c, const char* value)
{
    c.options.video_qmin = ParseLeadingInt(value);
    RejectUnlessInRange(c.log, c.options.video_qmin, 1, 31, "qmin must be >= 1 and <= 31\n");
}

void OptQmax(Conversion& c, const char* value)
{
    c.options.video_qmax = ParseLeadingInt(value);
    RejectUnlessInRange(c.log, c.options.video_qmax, 1, 31, "qmax must be >= 1 and <= 31\n");
}

void OptMbLmin(Conversion& c, const char* value)
{
    SetLambda(c.options.video_mb_lmin, value);
    // The check works on the stored lambda, while the message names the limit as a quantiser, 277:
    // 277 gives 32686 and passes, 278 gives 32804 and is refused.
    if (c.options.video_mb_lmin < 1 || c.options.video_mb_lmin > 32767)
        c.log.Fatal("mblmin must be >= 1 and <= %d\n", 32767 / 118);
}

void OptMbLmax(Conversion& c, const char* value)
{
    SetLambda(c.options.video_mb_lmax, value);
    if (c.options.video_mb_lmax < 1 || c.options.video_mb_lmax > 32767)
        c.log.Fatal("mblmax must be >= 1 and <= %d\n", 32767 / 118);
}

void OptQdiff(Conversion& c, const char* value)
{
    c.options.video_qdiff = ParseLeadingInt(value);
    RejectUnlessInRange(c.log, c.options.video_qdiff, 1, 31, "qdiff must be >= 1 and <= 31\n");
}

void OptQsquish(Conversion& c, const char* value)
{
    const float squish = ParseLeadingFloat(value);
    c.options.video_qsquish = squish;
    if (squish < 0 || squish > 99)
        c.log.Fatal("qsquish must be >= 0.0 and <= 99.0\n");
}

void OptLelim(Conversion& c, const char* value)
{
    c.options.luma_elim_threshold = ParseLeadingInt(value);
    RejectUnlessInRange(c.log, c.options.luma_elim_threshold, -99, 99, "lelim must be >= -99 and <= 99\n");
}

void OptCelim(Conversion& c, const char* value)
{
    c.options.chroma_elim_threshold = ParseLeadingInt(value);
    RejectUnlessInRange(c.log, c.options.chroma_elim_threshold, -99, 99, "celim must be >= -99 and <= 99\n");
}

void OptBFrames(Conversion& c, const char* value)
{
    constexpr int kMaxBFrames = 8;
    const int frames = ParseLeadingInt(value);
    c.options.b_frames = frames;
    if (frames <= 0)
        c.log.Fatal("\nNumber of B frames must be higher than 0\n");
    if (frames > kMaxBFrames)
        c.log.Fatal("\nCannot have more than %d B frames, increase FF_MAX_B_FRAMES.\n", kMaxBFrames);
}

void OptMotionEstimation(Conversion& c, const char* value)
{
    for (int i = 0; i < 6; ++i) {
        if (std::strcmp(value, kMotionEstimationNames[i]) == 0) {
            c.options.me_method = i + 1;
            return;
        }
    }
    c.log.Fatal("Unknown motion estimation method '%s'\n", value);
}

bool ReadMatrix(const char* text, unsigned short matrix[64], int* commas)
{
    const char* p = text;
    for (int i = 0; i < 64; ++i) {
        matrix[i] = static_cast<unsigned short>(ParseLeadingInt(p));
        // Leaves before looking for a comma, as the last number needs none after it; text that
        // follows it is ignored.
        if (i == 63)
            break;
        p = std::strchr(p, ',');
        // "8,16,16" ends here with two commas found, so the caller reports coefficient 2, the last
        // one read.
        if (p == nullptr) {
            *commas = i;
            return false;
        }
        ++p;
    }
    *commas = 63;
    return true;
}

void OptIntraMatrix(Conversion& c, const char* value) { StoreMatrix(c.log, c.options.intra_matrix, value); }
void OptInterMatrix(Conversion& c, const char* value) { StoreMatrix(c.log, c.options.inter_matrix, value); }

void OptGrab(Conversion& c, const char* value)
{
    // The devices have to be registered before the lookup can find them, and the format has to be
    // set before the input is opened.
    RegisterCaptureDevices();
    c.options.file_iformat = av_find_input_format(value);
    OpenInputFile(c, "");
}

void OptLoudness(Conversion& c, const char* value)
{
    // A loudness a phone's speaker can give: from very quiet to as loud as broadcast limits go.
    const ScopedCLocale numbers;
    char* end = nullptr;
    const double lufs = std::strtod(value, &end);
    // The range test is written as a negation so that NaN, which fails both comparisons, is
    // refused as well. Trailing text such as in "-16dB" is refused too.
    if (end == value || *end != '\0' || !(lufs >= -40 && lufs <= -5))
        c.log.Fatal("Incorrect loudness %s: give a loudness in LUFS from -40 to -5\n", value);
    c.options.loudness = true;
    c.options.loudness_target = lufs;
}

void OptStreamMap(Conversion& c, const char* value)
{
    StreamMap map;
    // Each use of the option adds an entry, so repeats add up in the order given. "0:1" means file
    // 0, stream 1.
    TwoIntegers(value, &map.file_index, &map.stream_index);
    c.options.stream_maps.push_back(map);
}

void OptMetaDataMap(Conversion& c, const char* value)
{
    MetaDataMap map;
    TwoIntegers(value, &map.out_file, &map.in_file);
    c.options.meta_data_maps.push_back(map);
}

void OptBitexact(Conversion& c, const char*) { c.options.bitexact = 1; }

}  // namespace velmora
