// The option parser and its handlers: values, limits and messages, with the frame-size rules
// that keep the source's aspect ratio.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/report/engine_diagnostics.h"
#include "engine/engine_main.h"
#include "engine/conversion.h"
#include "engine/options/engine_options.h"
#include "engine/options/option_table.h"

extern "C" {
#include <libavutil/log.h>
}

namespace velmora {
namespace {

// Fixture that owns one conversion at a time and gives two ways to drive it. Apply feeds a single
// option to its handler, for the table-driven tests. RunEngine passes a whole argument list
// through the engine entry and then replays the parsing, so that Options() shows what the
// arguments left behind. Both capture standard error, and most tests compare that text exactly,
// down to spaces and line ends.
class OptionParserTest : public testing::Test {
protected:
    // A fresh conversion, as each engine call starts from. The libraries' own complaints about
    // a value (the expression evaluator's) are kept out by the libraries' own filter: the tests
    // read the engine's messages, which the conversion's log writes at its default threshold.
    void Fresh()
    {
        // The old conversion is destroyed here, so a reference obtained from Options() earlier
        // dangles after this call. Tests that call Fresh() take their reference afterwards.
        m_conversion = std::make_unique<Conversion>();
        // The level is global to the process in libavutil, not part of the conversion.
        av_log_set_level(AV_LOG_QUIET);
    }
    // Refers into the current conversion and is valid until the next Fresh(), which RunEngine also
    // calls.
    EngineOptions& Options() { return m_conversion->options; }

    // Applies one option as the parser would; returns what it wrote to standard error.
    std::string Apply(const char* name, const char* value, bool* fatal = nullptr)
    {
        // Google Test allows one standard error capturer at a time, so each capture must be
        // collected before the next one starts. Catching the fatal error below keeps that true
        // when a handler throws: the method still reaches its last line and collects the text.
        testing::internal::CaptureStderr();
        bool ended = false;
        try {
            // A fatal value throws out of this expression, so the expectation is not checked in
            // that case and `fatal` is the sole sign of it. A false result, by contrast, fails the
            // test under the option's name.
            EXPECT_TRUE(ApplyOptionByName(*m_conversion, name, value)) << name;
        } catch (const EngineFatalError&) {
            ended = true;
        }
        // Written on both the normal and the fatal path. Callers preset their flag to the opposite
        // of what they expect, so a flag that was not written would fail the check.
        if (fatal != nullptr)
            *fatal = ended;
        return testing::internal::GetCapturedStderr();
    }

    // Runs the whole engine entry in this process; returns its result, stderr in `err`. The
    // same arguments are parsed into a fresh conversion of the fixture, for a look at the options.
    int RunEngine(std::vector<const char*> arguments, std::string* err)
    {
        testing::internal::CaptureStderr();
        // The engine builds its own conversion in here, out of the fixture's reach. That is why
        // the arguments are parsed a second time below, into a conversion the test can read.
        const int result = EngineMain(static_cast<int>(arguments.size()), arguments.data());
        *err = testing::internal::GetCapturedStderr();
        Fresh();
        testing::internal::CaptureStderr();
        try {
            // A fatal option ends this pass as it ended the first one. The error is swallowed on
            // purpose: the options applied before it stay in place, and those after it keep their
            // defaults, which the tests check.
            ParseOptions(*m_conversion, static_cast<int>(arguments.size()), arguments.data(), EngineOptionTable());
        } catch (const EngineFatalError&) {
        }
        // Collected and dropped, because the messages of the replay repeat those already returned
        // in `err`.
        testing::internal::GetCapturedStderr();
        return result;
    }

    // Gives every test a conversion before its body runs, so Options() has something to refer to
    // even when the test makes no call to Fresh() itself.
    void SetUp() override { Fresh(); }

    std::unique_ptr<Conversion> m_conversion;
};

// One size request: the source size, whether the aspect is to be kept, and the frame, bands and
// message expected from it. A source of 0x0 stands for a size that is not known yet.
struct FrameSizeCase {
    const char* label;
    int sourceWidth, sourceHeight;
    bool fixAspect;
    const char* size;
    int width, height, padTop, padBottom, padLeft, padRight;
    const char* message;
};

// The size handler takes the current frame size as that of the source and then overwrites it with
// the picture size, so order matters: the source size and the aspect switch must be set before "s"
// is applied.
TEST_F(OptionParserTest, FrameSizeKeepsTheSourceAspectWithBands)
{
    // Letterbox: 176 * 480 / 640 = 132 lines, and the 12 left of 144 are split 6 and 6. Pillarbox:
    // 320 * 576 / 720 = 256 lines do not fit in 240, so the width shrinks to 240 * 720 / 576 = 300
    // and 20 columns remain, 10 on each side. With 160x120 the width is 150 and 10 columns remain;
    // halves of 5 would be odd, so the bands are 4 and 6. Each band stays even and the picture
    // plus its bands always gives the requested size.
    const FrameSizeCase cases[] = {
        {"letterbox", 640, 480, true, "176x144", 176, 132, 6, 6, 0, 0,
            "Frame width = 176 , Frame height = 132 ,pad top = 6 ,pad bottom = 6\n"},
        {"pillarbox", 720, 576, true, "320X240", 300, 240, 0, 0, 10, 10, "Frame width = 300 , height = 240\n"},
        {"pillarbox uneven bands", 720, 576, true, "160x120", 150, 120, 0, 0, 4, 6,
            "Frame width = 150 , height = 120\n"},
        {"same ratio", 640, 480, true, "320x240", 320, 240, 0, 0, 0, 0, ""},
        {"aspect not kept", 640, 480, false, "176x144", 176, 144, 0, 0, 0, 0, ""},
        {"no input yet", 0, 0, true, "176x144", 176, 144, 0, 0, 0, 0, ""},
        {"abbreviation", 0, 0, false, "qcif", 176, 144, 0, 0, 0, 0, ""},
    };
    for (const FrameSizeCase& c : cases) {
        SCOPED_TRACE(c.label);
        Fresh();
        EngineOptions& o = Options();
        // These stand in for an opened input. Left at 0, as in the "no input yet" row, there is no
        // ratio to keep and the requested size is taken as it is, even with the aspect switch on.
        o.frame_width = c.sourceWidth;
        o.frame_height = c.sourceHeight;
        if (c.fixAspect)
            Apply("fixaspect", nullptr);
        // Starts as true so that the check below passes only if Apply cleared it.
        bool fatal = true;
        EXPECT_EQ(Apply("s", c.size, &fatal), c.message);
        EXPECT_FALSE(fatal);
        EXPECT_EQ(o.frame_width, c.width);
        EXPECT_EQ(o.frame_height, c.height);
        EXPECT_EQ(o.pad_top, c.padTop);
        EXPECT_EQ(o.pad_bottom, c.padBottom);
        EXPECT_EQ(o.pad_left, c.padLeft);
        EXPECT_EQ(o.pad_right, c.padRight);
    }
}

// An option value that must end the call, with the exact text it writes first.
struct RejectCase {
    const char* option;
    const char* value;
    const char* message;
};

// Each row must both write its message and throw. A value that is merely reported while parsing
// goes on, such as an odd top band, belongs in the table of accepted values instead.
TEST_F(OptionParserTest, BadValuesEndTheEngineCallWithTheirMessage)
{
    // Many rows sit just outside a limit: 0 and 32 around 1 to 31, 278 above 277, 99.5 above 99.0.
    // A crop equal to the whole side, 480 of 480 lines or 640 of 640 columns, is refused because
    // no picture would be left. In the matrix row the coefficient is counted from 0, so "8,16,19"
    // breaks at coeff 2, the last value present. The names "amr_nb" and "h263" are real codecs,
    // refused because each is given to the option of the other kind.
    const RejectCase cases[] = {
        {"s", "175x144", "A>Frame size must be a multiple of 2\n"},
        {"s", "wide", "A>Incorrect frame size\n"},
        {"qdiff", "0", "A>qdiff must be >= 1 and <= 31\n"},
        {"qdiff", "32", "A>qdiff must be >= 1 and <= 31\n"},
        {"qmin", "0", "A>qmin must be >= 1 and <= 31\n"},
        {"qmax", "32", "A>qmax must be >= 1 and <= 31\n"},
        {"qscale", "0", "A>qscale must be >= 0.01 and <= 255\n"},
        {"qscale", "256", "A>qscale must be >= 0.01 and <= 255\n"},
        {"qsquish", "99.5", "A>qsquish must be >= 0.0 and <= 99.0\n"},
        {"lelim", "100", "A>lelim must be >= -99 and <= 99\n"},
        {"celim", "-100", "A>celim must be >= -99 and <= 99\n"},
        {"mblmin", "0.001", "A>mblmin must be >= 1 and <= 277\n"},
        {"mblmax", "278", "A>mblmax must be >= 1 and <= 277\n"},
        {"bf", "9", "\nA>Cannot have more than 8 B frames, increase FF_MAX_B_FRAMES.\n"},
        {"bf", "0", "\nA>Number of B frames must be higher than 0\n"},
        {"pass", "3", "A>pass number can be only 1 or 2\n"},
        {"me", "diamond", "A>Unknown motion estimation method 'diamond'\n"},
        {"vcodec", "nosuchcodec", "A>Unknown video codec 'nosuchcodec'\n"},
        {"vcodec", "amr_nb", "A>Unknown video codec 'amr_nb'\n"},
        {"acodec", "h263", "A>Unknown audio codec 'h263'\n"},
        {"aspect", "4:0", "A>Incorrect aspect ratio specification.\n"},
        {"aspect", "4 :3", "A>Incorrect aspect ratio specification.\n"},
        {"loudness", "-3", "A>Incorrect loudness -3: give a loudness in LUFS from -40 to -5\n"},
        {"loudness", "loud", "A>Incorrect loudness loud: give a loudness in LUFS from -40 to -5\n"},
        {"aspect", "wide", "A>Incorrect aspect ratio specification.\n"},
        {"croptop", "-2", "A>Incorrect top crop size\n"},
        {"cropleft", "3", "A>Left crop size must be a multiple of 2\n"},
        {"cropbottom", "480",
            "A>Vertical crop dimensions are outside the range of the original image.\n"
            "Remember to crop first and scale second.\n"},
        {"cropright", "640",
            "A>Horizontal crop dimensions are outside the range of the original image.\n"
            "Remember to crop first and scale second.\n"},
        {"padbottom", "-2", "A>Incorrect bottom pad size\n"},
        {"padleft", "3", "A>Left pad size must be a multiple of 2\n"},
        {"padright", "5", "A>Right pad size must be a multiple of 2\n"},
        {"intra_matrix", "8,16,19", "A>Syntax error in matrix \"8,16,19\" at coeff 2\n"},
        // Values whose arithmetic would leave the range of the variables.
        {"mblmin", "1e300", "A>mblmin must be >= 1 and <= 277\n"},
        {"mblmax", "nan", "A>mblmax must be >= 1 and <= 277\n"},
        {"s", "4000000x2", "A>Incorrect frame size\n"},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        Fresh();
        // The crop rows need a picture to cut from: "cropbottom" 480 and "cropright" 640 are out
        // of range only against this size.
        Options().frame_width = 640;
        Options().frame_height = 480;
        // Starts as false, so the row passes only if the handler really threw.
        bool fatal = false;
        EXPECT_EQ(Apply(c.option, c.value, &fatal), c.message);
        EXPECT_TRUE(fatal);
    }
}

// An option value that must not end the call. `holds` inspects the options afterwards, and
// `message` may still be non-empty, for values that are reported and then left unused.
struct AcceptCase {
    const char* option;
    const char* value;
    std::function<bool(const EngineOptions&)> holds;
    const char* message;
};

// Covers three outcomes that all let parsing go on: a value stored after conversion, a value held
// at the limit of its variable, and a value reported while the option keeps its default.
TEST_F(OptionParserTest, ValuesAtTheLimitsAndConversionsAreAccepted)
{
    // Conversions to trace: "lmax" and "mblmin" scale by 118, so 2.5 gives 295 and 0.5 gives 59.
    // Bit rates are in thousands, so 768 gives 768000, while 99999999 would pass the int range and
    // stops at 2147483647. "bufsize" counts units of 8192, so 300000 would be 2457600000 and stops
    // at the same limit. Times are in microseconds: 00:01:02.5 is 62.5 s, or 62500000. Whole
    // numbers stop at the first foreign character, so "8000abc" is 8000 and "x" is 0. "vc" honours
    // the octal prefix, so "010" is 8.
    const AcceptCase cases[] = {
        {"qdiff", "31", [](const EngineOptions& o) { return o.video_qdiff == 31; }, ""},
        {"mblmin", "0.5", [](const EngineOptions& o) { return o.video_mb_lmin == 59; }, ""},
        {"bf", "8", [](const EngineOptions& o) { return o.b_frames == 8; }, ""},
        {"lmax", "2.5", [](const EngineOptions& o) { return o.video_lmax == 295; }, ""},
        {"b", "768", [](const EngineOptions& o) { return o.video_bit_rate == 768000; }, ""},
        {"b", "99999999", [](const EngineOptions& o) { return o.video_bit_rate == 2147483647; }, ""},
        {"ab", "12", [](const EngineOptions& o) { return o.audio_bit_rate == 12000; }, ""},
        {"bufsize", "224", [](const EngineOptions& o) { return o.video_rc_buffer_size == 224 * 8192; }, ""},
        {"ar", "8000abc", [](const EngineOptions& o) { return o.audio_sample_rate == 8000; }, ""},
        {"ac", "x", [](const EngineOptions& o) { return o.audio_channels == 0; }, ""},
        {"vol", "250", [](const EngineOptions& o) { return o.audio_volume == 250; }, ""},
        {"loudness", "-16.5", [](const EngineOptions& o) { return o.loudness && o.loudness_target == -16.5; }, ""},
        {"muxdelay", "1.25", [](const EngineOptions& o) { return o.mux_max_delay == 1.25f; }, ""},
        {"padcolor", "FFFFFF",
            [](const EngineOptions& o) {
                // The hexadecimal RGB value is stored as luma and two colour differences. White
                // has full luma and neutral differences, 128 each.
                return o.pad_color[0] == 255 && o.pad_color[1] == 128 && o.pad_color[2] == 128;
            },
            ""},
        {"padcolor", "FF0000",
            [](const EngineOptions& o) {
                // Pure red gives luma 0.299 * 255, about 76, with the blue difference below the
                // neutral 128 and the red difference at its maximum. The row also fixes the order
                // of the three entries, which white cannot, as its last two are equal.
                return o.pad_color[0] == 76 && o.pad_color[1] == 85 && o.pad_color[2] == 255;
            },
            ""},
        {"padtop", "8", [](const EngineOptions& o) { return o.pad_top == 8; }, ""},
        // A bad top band is reported and parsing goes on, without the bad value.
        {"padtop", "3", [](const EngineOptions& o) { return o.pad_top == 0; },
            "A>Top pad size must be a multiple of 2\n"},
        {"padtop", "-4", [](const EngineOptions& o) { return o.pad_top == 0; }, "A>Incorrect top pad size\n"},
        {"croptop", "16", [](const EngineOptions& o) { return o.crop_top == 16 && o.frame_height == 464; }, ""},
        {"r", "29.970000", [](const EngineOptions& o) { return std::fabs(av_q2d(o.frame_rate) - 29.97) < 1e-9; }, ""},
        {"r", "ntsc", [](const EngineOptions& o) { return o.frame_rate.num == 30000 && o.frame_rate.den == 1001; }, ""},
        {"r", "fast", [](const EngineOptions& o) { return o.frame_rate.num == 25 && o.frame_rate.den == 1; },
            "A>Incorrect frame rate\n"},
        {"aspect", "16:9", [](const EngineOptions& o) { return std::fabs(o.frame_aspect_ratio - 16.0f / 9) < 1e-6; },
            ""},
        {"aspect", "1.3333", [](const EngineOptions& o) { return o.frame_aspect_ratio == 1.3333f; }, ""},
        {"t", "00:01:02.5", [](const EngineOptions& o) { return o.recording_time == 62500000; }, ""},
        {"ss", "12.50", [](const EngineOptions& o) { return o.start_time == 12500000; }, ""},
        {"itsoffset", "-1", [](const EngineOptions& o) { return o.input_ts_offset == -1000000; }, ""},
        {"me", "full", [](const EngineOptions& o) { return o.me_method == 2; }, ""},
        {"vtag", "DIVX", [](const EngineOptions& o) { return o.video_codec_tag == MKTAG('D', 'I', 'V', 'X'); }, ""},
        {"atag", "0x11", [](const EngineOptions& o) { return o.audio_codec_tag == 0x11; }, ""},
        {"vc", "010", [](const EngineOptions& o) { return o.video_channel == 8; }, ""},
        {"map", "0:1",
            [](const EngineOptions& o) {
                // The size is checked first, so that a map that was not stored fails the row
                // instead of reading an element that does not exist.
                return o.stream_maps.size() == 1 && o.stream_maps[0].file_index == 0 &&
                    o.stream_maps[0].stream_index == 1;
            },
            ""},
        {"map_meta_data", "1.0",
            [](const EngineOptions& o) {
                // The first number is the output file and the second the input file. The two
                // differ in this row, so a swap would show.
                return o.meta_data_maps.size() == 1 && o.meta_data_maps[0].out_file == 1 &&
                    o.meta_data_maps[0].in_file == 0;
            },
            ""},
        {"vcodec", "h263",
            [](const EngineOptions& o) { return o.video_codec_id == AV_CODEC_ID_H263 && o.video_codec_name == "h263"; },
            ""},
        {"vcodec", "xvid",
            [](const EngineOptions& o) {
                // The name "xvid" is resolved to "mpeg4", and it is the resolved name that is
                // stored.
                return o.video_codec_id == AV_CODEC_ID_MPEG4 && o.video_codec_name == "mpeg4";
            },
            ""},
        {"vcodec", "libxvid",
            [](const EngineOptions& o) {
                // This has the same codec id as the row above; only the stored name keeps the two
                // encoders apart, so both fields are checked.
                return o.video_codec_id == AV_CODEC_ID_MPEG4 && o.video_codec_name == "libxvid";
            },
            ""},
        {"vcodec", "copy", [](const EngineOptions& o) { return o.video_stream_copy == 1; }, ""},
        {"acodec", "amr_nb",
            [](const EngineOptions& o) {
                // The codec's name is given, and the name of the library encoder that produces it
                // is what gets stored.
                return o.audio_codec_id == AV_CODEC_ID_AMR_NB && o.audio_codec_name == "libopencore_amrnb";
            },
            ""},
        {"f", "3gp",
            [](const EngineOptions& o) {
                // The null check comes first because the name is read through the pointer.
                return o.file_oformat != nullptr && std::string(o.file_oformat->name) == "3gp";
            },
            ""},
        {"f", "pgmyuv", [](const EngineOptions& o) { return o.pgmyuv && o.file_iformat != nullptr; }, ""},
        {"f", "nosuchformat",
            [](const EngineOptions& o) { return o.file_iformat == nullptr && o.file_oformat == nullptr; },
            "A>Unknown input or output format: nosuchformat\n"},
        {"img", "png", [](const EngineOptions& o) { return o.image_format == "png"; }, ""},
        {"img", "nosuchimage", [](const EngineOptions& o) { return o.image_format.empty(); },
            "A>Unknown image format: 'nosuchimage'\n"},
        {"hq", nullptr, [](const EngineOptions& o) { return o.mb_decision == 1; }, ""},
        {"title", "-bitexact", [](const EngineOptions& o) { return o.title == "-bitexact" && o.bitexact == 0; }, ""},
        // Out-of-range values are held at the limits of their variable; no number counts as 0.
        {"bufsize", "300000", [](const EngineOptions& o) { return o.video_rc_buffer_size == 2147483647; }, ""},
        {"bufsize", "-300000", [](const EngineOptions& o) { return o.video_rc_buffer_size == -2147483647 - 1; }, ""},
        {"lmin", "nan", [](const EngineOptions& o) { return o.video_lmin == 0; }, ""},
        {"lmax", "1e300", [](const EngineOptions& o) { return o.video_lmax == 2147483647; }, ""},
        {"lmax", "-inf", [](const EngineOptions& o) { return o.video_lmax == -2147483647 - 1; }, ""},
        {"muxdelay", "1e300", [](const EngineOptions& o) { return o.mux_max_delay == FLT_MAX; }, ""},
        {"qcomp", "-1e60", [](const EngineOptions& o) { return o.video_qcomp == -FLT_MAX; }, ""},
    };
    for (const AcceptCase& c : cases) {
        // A switch such as "hq" has no value, and appending a null pointer to a string is
        // undefined, so an empty text takes its place in the trace.
        SCOPED_TRACE(std::string(c.option) + " " + (c.value != nullptr ? c.value : ""));
        Fresh();
        // The "croptop" row depends on this size: cropping 16 lines takes the frame height from
        // 480 to 464.
        Options().frame_width = 640;
        Options().frame_height = 480;
        bool fatal = true;
        EXPECT_EQ(Apply(c.option, c.value, &fatal), c.message);
        EXPECT_FALSE(fatal);
        EXPECT_TRUE(c.holds(Options()));
    }
}

// A matrix has 8 * 8 = 64 entries. Seventy numbers are given, from 1 to 70, so entry 63 must hold
// 64 and the values 65 to 70 must leave no trace, not even a message. The other matrix must stay
// empty, which shows that the two options do not share their storage.
TEST_F(OptionParserTest, MatrixTakesSixtyFourCoefficientsAndIgnoresTheRest)
{
    std::string values;
    for (int i = 1; i <= 70; ++i)
        values += std::to_string(i) + (i < 70 ? "," : "");
    EXPECT_EQ(Apply("inter_matrix", values.c_str()), "");
    ASSERT_EQ(Options().inter_matrix.size(), 64u);
    EXPECT_EQ(Options().inter_matrix[0], 1);
    EXPECT_EQ(Options().inter_matrix[63], 64);
    EXPECT_TRUE(Options().intra_matrix.empty());
}

// The second conversion is built after the first has been made quiet, so a threshold kept for the
// whole process would show up in it.
TEST_F(OptionParserTest, VerbosityAlsoSetsTheLogThresholdOfThatConversionAlone)
{
    const char* const arguments[] = {"velmora-engine", "-v", "0"};
    Conversion quiet;
    ParseOptions(quiet, 3, arguments, EngineOptionTable());
    EXPECT_EQ(quiet.options.verbose, 0);
    EXPECT_EQ(quiet.log.Threshold(), 0);
    const Conversion other;
    EXPECT_EQ(other.options.verbose, 1);
    EXPECT_EQ(other.log.Threshold(), kLogDebug);
}

// An option that takes a value consumes the next argument unseen, so "-bitexact" becomes the title
// and its own switch stays at 0. The sole message is about the absent output file, which shows
// that parsing itself ended without complaint.
TEST_F(OptionParserTest, OptionValueIsTakenLiterallyEvenWhenItLooksLikeAnOption)
{
    std::string err;
    EXPECT_EQ(RunEngine({"velmora-engine", "-title", "-bitexact"}, &err), kEngineNothingToDo);
    EXPECT_EQ(Options().title, "-bitexact");
    EXPECT_EQ(Options().bitexact, 0);
    EXPECT_EQ(err, "A>Must supply at least one output file\n");
}

// An unknown option stops the parsing but is not fatal: the engine goes on to its check for an
// output file, hence two messages. The title after it is never applied. The program name in the
// message comes from the first argument.
TEST_F(OptionParserTest, UnknownOptionStopsParsing)
{
    std::string err;
    EXPECT_EQ(RunEngine({"conv", "-xyz", "-title", "kept out"}, &err), kEngineNothingToDo);
    EXPECT_EQ(err, "A>conv: unrecognized option '-xyz'\nA>Must supply at least one output file\n");
    EXPECT_EQ(Options().title, "");
}

// An empty first argument makes the message fall back to "velmora-engine". Options ahead of the
// failing one remain applied, so "-y" still counts.
TEST_F(OptionParserTest, MissingValueStopsParsingAndNamesTheProgram)
{
    std::string err;
    EXPECT_EQ(RunEngine({"", "-y", "-title"}, &err), kEngineNothingToDo);
    EXPECT_EQ(err,
        "A>velmora-engine: missing argument for option '-title'\n"
        "A>Must supply at least one output file\n");
    EXPECT_EQ(Options().overwrite, 1);
}

// In the first row 144 + 2147483646 passes the int range. In the last, 144 + 4000000 fits an int
// but is too large for a picture, so a check for overflow alone would not be enough. The second
// row gives the size twice, which lets the first size serve as the source for the aspect rule.
TEST_F(OptionParserTest, PadBandsThatMakeThePictureTooLargeAreRefused)
{
    // Frame and bands are added up when the output is set up; a sum past any picture size is
    // refused there instead of wrapping around.
    const std::vector<std::vector<const char*>> cases = {
        {"velmora-engine", "-s", "176x144", "-padtop", "2147483646", "-y", "/nonexistent/a.3gp"},
        {"velmora-engine", "-s", "16000x2", "-fixaspect", "-s", "2x16000", "-padtop", "2147483646", "-padleft",
            "2147483646", "/nonexistent/a.3gp"},
        {"velmora-engine", "-s", "176x144", "-padtop", "2000000", "-padbottom", "2000000", "/nonexistent/a.3gp"},
    };
    for (const auto& arguments : cases) {
        // The fifth argument differs from row to row, so it is enough to identify the failing one.
        // Every list must keep at least five entries for this.
        SCOPED_TRACE(arguments[4]);
        std::string err;
        EXPECT_EQ(RunEngine(arguments, &err), kEngineNothingToDo);
        // Searched for instead of compared whole, so other output around the message does not
        // matter here.
        EXPECT_NE(err.find("A>Incorrect frame size\n"), std::string::npos) << err;
    }
}

// The result code is the same as for a call with nothing to do, so the text tells them apart:
// after a fatal error the line about the missing output file is absent, because the call ended
// before that check. A second call must then work normally in the same process.
TEST_F(OptionParserTest, FatalErrorReturnsToTheHostWithoutEndingTheProcess)
{
    std::string err;
    EXPECT_EQ(RunEngine({"velmora-engine", "-qdiff", "0", "-title", "never"}, &err), kEngineNothingToDo);
    EXPECT_EQ(err, "A>qdiff must be >= 1 and <= 31\n");
    EXPECT_EQ(Options().title, "");
    // The engine is usable again at once.
    EXPECT_EQ(RunEngine({"velmora-engine", "-qdiff", "31"}, &err), kEngineNothingToDo);
    EXPECT_EQ(Options().video_qdiff, 31);
}

// Help has to end the call without ending the host process. The title after "-h" must stay unset,
// which shows that parsing stopped there.
TEST_F(OptionParserTest, PrintersReturnToTheHostToo)
{
    std::string err;
    // RunEngine captures standard error only, and it parses the arguments twice. This capture
    // therefore surrounds the whole call, and the text is searched instead of compared.
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunEngine({"velmora-engine", "-h", "-title", "never"}, &err), kEngineNothingToDo);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Main options:\n"), std::string::npos);
    EXPECT_NE(err.find("usage: "), std::string::npos);
    EXPECT_EQ(Options().title, "");
}

// Changes switches, strings, a number and a list, then replaces the conversion and expects the
// defaults back. A setting kept in a global or static variable would survive Fresh() and fail
// here.
TEST_F(OptionParserTest, EachConversionStartsFromTheDefaults)
{
    for (const char* option : {"y", "vn", "an", "intra"})
        Apply(option, nullptr);
    Apply("rc_eq", "tex^0.6");
    Apply("tvstd", "pal");
    Apply("b", "10");
    Apply("map", "0:0");
    Fresh();
    const EngineOptions& o = Options();
    EXPECT_EQ(o.overwrite, 0);
    EXPECT_EQ(o.video_disable, 0);
    EXPECT_EQ(o.audio_disable, 0);
    EXPECT_EQ(o.intra_only, 0);
    EXPECT_EQ(o.video_bit_rate, 200000);
    EXPECT_EQ(o.video_rc_eq, "tex^qComp");
    EXPECT_EQ(o.video_standard, "ntsc");
    // Stream maps are per run: a map of one file must not steer the next file of a batch.
    EXPECT_TRUE(o.stream_maps.empty());
    EXPECT_EQ(o.frame_rate.num, 25);
    EXPECT_EQ(o.audio_sample_rate, 44100);
    EXPECT_EQ(o.audio_channels, 1);
    // These defaults use the same scale of 118 as the "lmin" and "lmax" options: 2 * 118 = 236
    // here and 31 * 118 = 3658 for the upper limit.
    EXPECT_EQ(o.video_lmin, 236);
    EXPECT_EQ(o.video_lmax, 3658);
    EXPECT_EQ(o.max_frames_video, 2147483647);
}

}  // namespace
}  // namespace velmora
