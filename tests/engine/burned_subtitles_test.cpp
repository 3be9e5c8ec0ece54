// Subtitles drawn into the pictures: inside a cue the text changes the picture, outside every cue
// the picture is the one a run without subtitles gives; the text is readable at the output size,
// sits in the letterbox band when there is one, keeps an ASS file's own styles, and follows the
// trim. Subtitles that cannot be drawn leave a clean conversion without them.
#include <gtest/gtest.h>
extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine_main.h"
#include "engine/transcode/subtitle_bounds.h"
#include "engine/transcode/subtitle_burner.h"
#include "tests/engine/engine_process.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/subtitled_clip.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

// One cue, from 1 s to 2 s of the source.
const char* const kSubRip = "1\n00:00:01,000 --> 00:00:02,000\nHELLO PHONE\n\n";
// The cue has the same words and the same 1 s to 2 s window as kSubRip, so one timing check serves
// both sources. Alignment 8 in the style is top centre, which is what the atTop cases look for.
// Font size 40 counts in rows of the 288-row script, so it comes to about 20 pixels on a 144-row
// picture.
const char* const kStyledAss =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
    "MarginL, MarginR, MarginV, Encoding\n"
    "Style: Top,DejaVu Sans,40,&H000000FF,&H000000FF,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,2,0,8,10,10,10,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:02.00,Top,,0,0,0,,HELLO PHONE\n";

// One decoded picture with its time in seconds. DecodeAll fills only the size and the luma rows,
// so comparisons made on it do not see a change in colour alone.
struct Decoded {
    double time;
    test::Picture picture;
};

// Holds every picture of the file in memory at once, which suits clips of a few seconds. The order
// is the one in which DecodeEach hands the pictures over.
std::vector<Decoded> DecodeAll(const std::string& path)
{
    std::vector<Decoded> all;
    test::DecodeEach(path, AVMEDIA_TYPE_VIDEO, [&](const AVFrame& f, double t) {
        Decoded d{t, {}};
        d.picture.width = f.width;
        d.picture.height = f.height;
        // A row in the frame may be longer than the picture (linesize against width), so rows are
        // copied one by one without their padding and lie back to back in y.
        for (int y = 0; y < f.height; ++y)
            d.picture.y.insert(
                d.picture.y.end(), f.data[0] + y * f.linesize[0], f.data[0] + y * f.linesize[0] + f.width);
        all.push_back(std::move(d));
    });
    return all;
}

// Where two pictures differ in luma by more than a trace: the box and the count of pixels.
struct Difference {
    // While this is 0 the box below holds only its starting values, so read the edges after
    // checking that some pixel differs.
    int pixels = 0;
    // The starting values are inverted on purpose of min and max: the first differing pixel
    // replaces all four edges, whatever its position.
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
    // Both edge rows count: rows 120 to 131 give 12. Without the check for 0, an empty box would
    // give a huge negative height.
    int Height() const { return pixels ? bottom - top + 1 : 0; }
};

// Walks the size of a, so b must be at least as large. A luma step of exactly 24 is still taken as
// equal, 25 counts.
Difference Compare(const test::Picture& a, const test::Picture& b)
{
    Difference d;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (std::abs(a.Y(x, y) - b.Y(x, y)) > 24) {
                ++d.pixels;
                d.top = std::min(d.top, y);
                d.bottom = std::max(d.bottom, y);
                d.left = std::min(d.left, x);
                d.right = std::max(d.right, x);
            }
    return d;
}

// Runs one conversion and returns the engine's exit code. The engine runs inside the test process,
// which is why callers can capture its stderr and steer it with an environment variable.
int Convert(const std::string& source, const std::string& output, const std::vector<std::string>& extra)
{
    // With intra pictures and a fixed quantiser, text in one picture does not spill into the
    // coding of later ones. The comparison outside the cue, which allows no differing pixel,
    // depends on that.
    std::vector<std::string> args = {"velmora-engine", "-i", source, "-bitexact", "-vcodec", "mpeg4", "-intra",
        "-qscale", "4", "-r", "10", "-an", "-y"};
    // The caller's options come after the defaults, so an option can be given again: the thread
    // test passes "-r 25" behind the "-r 10" above. The output path has to stay last.
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(output);
    // These pointers lead into the strings of args, so args must not change or go away between
    // here and the end of EngineMain.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return EngineMain(static_cast<int>(argv.size()), argv.data());
}

// The clip (4 s, 10 pictures a second) and its subtitled forms, made once.
struct Sources {
    std::string avi, srtBeside, mkvSubRip, mkvAss;
};

// The first caller makes the files and later tests share them, so no test depends on another
// having run before it. The tests must treat the files as read-only.
const Sources& MadeSources()
{
    // A local static is initialised once, even when the making failed; a failure is therefore not
    // tried again in the same process.
    static const Sources sources = [] {
        Sources s;
        const std::string dir = test::TestFolder();
        test::ClipSpec clip;
        clip.container = "avi";
        clip.width = 320;
        clip.height = 240;
        clip.fpsNum = 10;
        clip.durationSec = 4;
        clip.audioCodec = "";
        clip.picture = test::ClipPicture::Panning;
        s.avi = dir + "/subs_film.avi";
        s.srtBeside = dir + "/subs_film.srt";
        const std::string ass = dir + "/subs_styled.ass";
        s.mkvSubRip = dir + "/subs_srt.mkv";
        s.mkvAss = dir + "/subs_ass.mkv";
        // The order matters: the clip and both text files must exist before they are joined into
        // the .mkv files, and || stops at the first failure. Any failure empties all paths, so a
        // test needs to check only one of them before it goes on.
        if (test::makeClip(clip, s.avi) != 0 || !test::writeTextFile(s.srtBeside, kSubRip) ||
            !test::writeTextFile(ass, kStyledAss) ||
            test::joinSubtitles(s.avi, {s.srtBeside}, {"eng"}, s.mkvSubRip) != 0 ||
            test::joinSubtitles(s.avi, {ass}, {"eng"}, s.mkvAss) != 0)
            s = Sources{};
        return s;
    }();
    return sources;
}

// One row of the table. The name also goes into the output file names, so two rows with the same
// name would overwrite each other's files.
struct BurnCase {
    const char* name;
    // A pointer to member, because the table is built before any test runs, when the clips have
    // not been made yet. The test turns it into a path once MadeSources has returned.
    std::string Sources::*source;
    const char* burn;  // "-burnsubs" value; "beside" for the .srt beside the video
    int width, height;
    int band;     // rows of letterbox band at top and bottom
    double trim;  // "-ss", seconds
    bool atTop;   // the style puts the text at the top
};
// GoogleTest finds this by the argument's type and prints the case's name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const BurnCase& c, std::ostream* out) { *out << c.name; }

class BurnedSubtitles : public testing::TestWithParam<BurnCase> {};

// Converts the source twice with the same shape, once plain and once with subtitles, and compares
// the two outputs picture by picture. Whatever differs must then come from the subtitles, and the
// box of the difference is the box of the text.
TEST_P(BurnedSubtitles, TextInsideCuesOnlyAtTheOutputSize)
{
    const BurnCase& c = GetParam();
    const Sources& sources = MadeSources();
    ASSERT_FALSE(sources.avi.empty()) << "clips could not be made";
    const std::string source = sources.*c.source;
    const std::string burn = std::string(c.burn) == "beside" ? sources.srtBeside : c.burn;
    std::vector<std::string> shape = {"-s", std::to_string(c.width) + "x" + std::to_string(c.height)};
    // The band goes on both sides of the picture: 176x144 with a band of 24 comes out as 176x192.
    if (c.band) {
        for (const char* pad : {"-padtop", "-padbottom"})
            shape.insert(shape.end(), {pad, std::to_string(c.band)});
    }
    if (c.trim > 0)
        shape.insert(shape.end(), {"-ss", std::to_string(c.trim)});
    const std::string plain = test::TestFolder() + "/subs_" + c.name + "_plain.3gp";
    const std::string drawn = test::TestFolder() + "/subs_" + c.name + "_drawn.3gp";
    ASSERT_EQ(Convert(source, plain, shape), kEngineDone);
    std::vector<std::string> withSubtitles = shape;
    withSubtitles.insert(withSubtitles.end(), {"-burnsubs", burn});
    ASSERT_EQ(Convert(source, drawn, withSubtitles), kEngineDone);

    const std::vector<Decoded> a = DecodeAll(plain), b = DecodeAll(drawn);
    // The loop below uses one index for both lists, so they must be equally long. The next check
    // also makes sure that there is a first picture to measure times from.
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GE(a.size(), 10u);
    // The cue on the output's clock: the trim moves it earlier.
    const double cueStart = 1.0 - c.trim, cueEnd = 2.0 - c.trim;
    // Counts the pictures judged to lie in the cue, so that the test cannot pass by never having
    // looked at one.
    int inside = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Times are taken from the first picture, so a start offset in the file does not shift the
        // cue window.
        const double t = a[i].time - a.front().time;
        const Difference d = Compare(a[i].picture, b[i].picture);
        // Pictures within 0.05 s of a cue edge are not judged either way. At 10 pictures a second
        // and no trim, those at 1.1 s to 1.9 s count as inside, while the ones at 1.0 s and 2.0 s
        // are left alone.
        if (t > cueStart + 0.05 && t < cueEnd - 0.05) {
            if (inside++ == 0)
                std::printf("[ subtitles ] %s: text rows %d-%d, columns %d-%d of %dx%d\n", c.name, d.top, d.bottom,
                    d.left, d.right, c.width, c.height);
            // This has to stop the test, because the checks below read the edges of the box, which
            // mean nothing when no pixel differs.
            ASSERT_GT(d.pixels, 20) << "no text at " << t << " s";
            EXPECT_GE(d.Height(), 7) << "text too small to read at " << t << " s";
            // A quarter of the height allows 36 rows at 144 and 60 at 240. The floor of 24 would
            // take over only for pictures under 96 rows.
            EXPECT_LE(d.Height(), std::max(c.height / 4, 24)) << "text taller than a line at " << t << " s";
            if (c.atTop) {
                EXPECT_LT(d.bottom, c.height / 2) << "the style's top alignment was lost";
            } else if (c.band) {
                // The bands are added to the picture's size.
                const int height = a[i].picture.height;
                // With the letterbox row this is 144 + 2 * 24 = 192, so the text may begin at row
                // 168 at the earliest, below the film itself.
                EXPECT_EQ(height, c.height + 2 * c.band);
                EXPECT_GE(d.top, height - c.band) << "text not in the bottom band";
            } else {
                EXPECT_GE(d.top, c.height / 2) << "text not at the bottom";
            }
            EXPECT_LE(d.right - d.left, c.width - 2) << "text wider than the picture";
        } else if (t < cueStart - 0.05 || t > cueEnd + 0.05) {
            // No tolerance in the count: a single pixel beyond Compare's threshold fails, so text
            // shown too early or too long is caught.
            EXPECT_EQ(d.pixels, 0) << "picture changed outside every cue at " << t << " s";
        }
    }
    EXPECT_GE(inside, 3);
}

// The name function makes the case's name part of the test's name, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sources, BurnedSubtitles,
    testing::Values(BurnCase{"srt_stream_qcif", &Sources::mkvSubRip, "0:s:0", 176, 144, 0, 0, false},
        BurnCase{"srt_stream_qvga", &Sources::mkvSubRip, "0:s:0", 320, 240, 0, 0, false},
        BurnCase{"ass_styles_qcif", &Sources::mkvAss, "0:s:0", 176, 144, 0, 0, true},
        BurnCase{"ass_styles_qvga", &Sources::mkvAss, "0:s:0", 320, 240, 0, 0, true},
        BurnCase{"srt_beside_qcif", &Sources::avi, "beside", 176, 144, 0, 0, false},
        BurnCase{"srt_beside_qvga", &Sources::avi, "beside", 320, 240, 0, 0, false},
        BurnCase{"srt_stream_letterbox", &Sources::mkvSubRip, "0:s:0", 176, 144, 24, 0, false},
        BurnCase{"srt_beside_trimmed", &Sources::avi, "beside", 176, 144, 0, 0.5, false}),
    [](const testing::TestParamInfo<BurnCase>& param) { return std::string(param.param.name); });

// Each run must still succeed, give the reason on stderr and write exactly the bytes of the plain
// run. The comparison by bytes works because both runs use the same options apart from
// "-burnsubs".
TEST(BurnedSubtitlesUnusable, LeaveACleanConversionWithoutThemAndSayWhy)
{
    const Sources& sources = MadeSources();
    ASSERT_FALSE(sources.avi.empty());
    const std::string plain = test::TestFolder() + "/subs_unusable_plain.3gp";
    ASSERT_EQ(Convert(sources.avi, plain, {"-s", "176x144"}), kEngineDone);
    const std::string plainBytes = test::FileBytes(plain);
    struct Unusable {
        std::string burn, why;
    };
    // One row for each way to fail: a path that does not exist, a stream the clip does not have,
    // and an input number beyond the single "-i" that Convert passes.
    const std::vector<Unusable> cases = {
        {test::TestFolder() + "/no_such_file.srt", "the subtitle file cannot be read"},
        {"0:s:0", "the video has no such subtitle stream"},
        {"3:s:0", "there is no input 3"},
    };
    for (const Unusable& u : cases) {
        const std::string out = test::TestFolder() + "/subs_unusable.3gp";
        // Capturing starts right before the run and ends right after it, so each row searches only
        // its own messages.
        testing::internal::CaptureStderr();
        const int rc = Convert(sources.avi, out, {"-s", "176x144", "-burnsubs", u.burn});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, kEngineDone) << u.burn;
        EXPECT_NE(err.find("Subtitles not drawn: " + u.why), std::string::npos) << err;
        EXPECT_EQ(test::FileBytes(out), plainBytes) << u.burn << ": the file differs from a run without subtitles";
    }
}

// What a subtitle file asks for is drawn within what the picture can show: a cue with a font of
// 100,000 pixels (6 GB of glyph before) converts under a memory limit of 1 GB, and of hundreds
// of cues on screen at once no more are drawn than a player shows, each left out counted.
TEST(BurnedSubtitlesBounds, HugeFontsAndCrowdedCuesAreDrawnWithinBounds)
{
    const Sources& sources = MadeSources();
    ASSERT_FALSE(sources.avi.empty());
    const std::string header = test::AssScriptHead();
    const std::string huge = test::TestFolder() + "/subs_huge.ass";
    // The two cues follow each other and cover the whole 4 s clip. The first asks for an enormous
    // font size, the second leaves the size alone and stretches the width to 100000 percent, a
    // thousand times, so height and width are tried separately.
    ASSERT_TRUE(test::writeTextFile(huge, header + "Dialogue: 0,0:00:00.00,0:00:02.00,Default,,0,0,0,,{\\fs100000}H0\n" +
                                              "Dialogue: 0,0:00:02.00,0:00:04.00,Default,,0,0,0,,{\\fscx100000}W\n"));
    test::EngineChildOptions limited;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    limited.memoryLimit = 1LL << 30;  // the sanitizers reserve more address space than that
#endif
    const std::string out = test::TestFolder() + "/subs_huge.3gp";
    // This run needs a process of its own: the memory limit is meant for the engine, not for the
    // test program and the tests that follow.
    const test::EngineChildResult run =
        test::RunEngineChild({"-i", sources.avi, "-s", "176x144", "-burnsubs", huge, "-y", out}, limited);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_GT(test::ReadMediaInfo(out).frameCount, 0);

    std::string crowded = header;
    // All 200 cues share the window from 1 s to 3 s. As i stays below 288, both remainders equal
    // i, so the cues step down a diagonal from (0,0) to (199,199) and each has its own place and
    // text.
    for (int i = 0; i < 200; ++i)
        crowded += "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\\pos(" + std::to_string(i % 384) + "," +
            std::to_string(i % 288) + ")}cue " + std::to_string(i) + "\n";
    const std::string many = test::TestFolder() + "/subs_crowded.ass";
    ASSERT_TRUE(test::writeTextFile(many, crowded));
    const std::string crowdedOut = test::TestFolder() + "/subs_crowded.3gp";
    testing::internal::CaptureStderr();
    EXPECT_EQ(Convert(sources.avi, crowdedOut, {"-s", "176x144", "-burnsubs", many}), kEngineDone);
    const std::string err = testing::internal::GetCapturedStderr();
    // The expected count is worked out from the engine's own limit, so the test follows a change
    // of that limit as long as it stays below 200.
    EXPECT_NE(err.find("Subtitles: " + std::to_string(200 - kMostSubtitlesAtOnce) +
                  " cues left out: no more than " + std::to_string(kMostSubtitlesAtOnce) + " are drawn at once"),
        std::string::npos)
        << err;
}

// The pipeline draws in its scaling stage, one drawn picture per output slot: the same bytes as
// one thread, also where a picture is repeated across a cue's start or end (10 to 25 pictures a
// second).
TEST(BurnedSubtitlesThreads, DrawTheSameBytesOnOneThreadAsInThePipeline)
{
    const Sources& sources = MadeSources();
    ASSERT_FALSE(sources.mkvSubRip.empty());
    const std::string folder = test::TestFolder();
    for (const auto& [source, burn] :
        {std::pair{sources.mkvSubRip, std::string("0:s:0")}, std::pair{sources.avi, sources.srtBeside}}) {
        // Index 0 holds the one-thread file, index 1 the pipelined one.
        std::string bytes[2];
        for (const bool oneThread : {true, false}) {
            const std::string out = folder + (oneThread ? "/subs_one_thread.3gp" : "/subs_pipelined.3gp");
            if (oneThread)
                setenv("VELMORA_ONE_THREAD", "1", 1);
            const int rc = Convert(source, out, {"-s", "176x144", "-r", "25", "-burnsubs", burn});
            // Cleared before the result is checked: a failed ASSERT leaves the test at once, and
            // the variable would otherwise stay set for the second run and for later tests.
            unsetenv("VELMORA_ONE_THREAD");
            ASSERT_EQ(rc, kEngineDone) << burn;
            bytes[oneThread ? 0 : 1] = test::FileBytes(out);
        }
        const std::string plain = folder + "/subs_threads_plain.3gp";
        ASSERT_EQ(Convert(source, plain, {"-s", "176x144", "-r", "25"}), kEngineDone);
        // Two files that both lack the text would also be equal, so the drawn file must first
        // differ from a plain one.
        EXPECT_NE(bytes[0], test::FileBytes(plain)) << burn << ": nothing was drawn";
        // Compared inside EXPECT_TRUE so that a failure prints the message and not the contents of
        // two video files.
        EXPECT_TRUE(bytes[0] == bytes[1]) << burn << ": the pipelined file differs from the one-thread file";
    }
}

// A cue that moves, fades, transforms, scrolls or sings along (karaoke) changes the picture from
// one moment of the cue to the next; a still cue draws the same text all along.
TEST(SubtitleBurnerTiming, TextThatChangesAlongItsCueIsDrawnAnewForEachPicture)
{
    // The secondary colour is a dark blue and the primary white. Karaoke shows a syllable in the
    // secondary colour until its turn comes, so the change is visible in luma, the only plane
    // compared here.
    const std::string script =
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
        "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
        "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
        "MarginL, MarginR, MarginV, Encoding\n"
        "Style: Sing,DejaVu "
        "Sans,40,&H00FFFFFF,&H00400000,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,1\n\n"
        "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
    struct Cue {
        const char* name;
        const char* effect;
        const char* text;
        bool changes;
    };
    // The cue runs from 1000 to 3000 ms and is drawn 200 ms and 1400 ms into it. By then the fade
    // is a third in and then full, the move is at x = 48 and then 216, the stretch is at 120 and
    // then 240 percent, and the second syllable, due after 800 ms, is waiting and then sung.
    const Cue cues[] = {
        {"still", "", "HELLO PHONE", false},
        {"fade", "", "{\\fad(600,600)}HELLO PHONE", true},
        {"move", "", "{\\move(20,250,300,250)}HELLO PHONE", true},
        {"transform", "", "{\\t(\\fscx300)}HELLO PHONE", true},
        {"karaoke", "", "{\\k80}HELLO {\\k80}PHONE", true},
        {"banner", "Banner;8", "HELLO PHONE", true},
    };
    FramePtr grey(av_frame_alloc());
    ASSERT_TRUE(grey);
    grey->width = 176;
    grey->height = 144;
    grey->format = AV_PIX_FMT_YUV420P;
    // The buffer is laid out from the width, height and format set above, so those must come
    // first.
    ASSERT_GE(av_frame_get_buffer(grey.get(), 0), 0);
    // Plane 0 is luma at full size, the two chroma planes are half as wide and half as high. 128
    // is neutral chroma, and luma 100 lies between the white and the dark text, so both stand out.
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < (plane ? 72 : 144); ++y)
            std::fill_n(grey->data[plane] + y * grey->linesize[plane], plane ? 88 : 176, plane ? 128 : 100);
    // Copies only the visible part of each row; padding bytes have no defined content and could
    // make equal pictures look different.
    auto luma = [](const AVFrame& f) {
        std::vector<uint8_t> rows;
        for (int y = 0; y < f.height; ++y)
            rows.insert(rows.end(), f.data[0] + y * f.linesize[0], f.data[0] + y * f.linesize[0] + f.width);
        return rows;
    };
    for (const Cue& cue : cues) {
        const std::string path = test::TestFolder() + "/timing_" + cue.name + ".ass";
        // The effect goes into the field before the text, where the banner row needs it; the other
        // rows change through tags inside the text.
        ASSERT_TRUE(test::writeTextFile(
            path, script + "Dialogue: 0,0:00:01.00,0:00:03.00,Sing,,0,0,0," + cue.effect + "," + cue.text + "\n"));
        const SubtitleSource source = ParseSubtitleSource(path);
        const SubtitleProbe probe = ProbeSubtitleSource(source);
        ASSERT_TRUE(probe.usable) << cue.name << ": " << probe.why_not;
        std::string whyNot;
        // The canvas has the size and pixel format of the grey frame that is handed to Draw below.
        const auto burner =
            SubtitleBurner::Create(source, probe, SubtitleCanvas{176, 144, AV_PIX_FMT_YUV420P, 0}, whyNot);
        ASSERT_TRUE(burner) << cue.name << ": " << whyNot;
        std::vector<uint8_t> drawn[2];
        for (const int64_t timeMs : {1200, 2400}) {
            // The same grey frame is the background for every time and every cue, and is compared
            // again below, so the test relies on Draw leaving it as it was and returning a
            // separate picture.
            const FramePtr picture = burner->Draw(grey.get(), timeMs);
            ASSERT_TRUE(picture) << cue.name << ": nothing drawn at " << timeMs << " ms";
            // The comparison serves as the index: 1200 ms goes to 0 and 2400 ms to 1.
            drawn[timeMs == 2400] = luma(*picture);
        }
        EXPECT_NE(drawn[0], luma(*grey)) << cue.name;
        // Checks both directions: a changing cue must give two different pictures, and the still
        // one must give the same bytes twice.
        EXPECT_EQ(drawn[0] != drawn[1], cue.changes) << cue.name;
    }
}

// Some literals are split in the middle of a word because a hex escape takes in every hex digit
// after it: "\xED" followed directly by an "a" would be read as one longer escape.
TEST(SubtitleText, LegacyCharacterSetsAreRecognised)
{
    struct Sample {
        const char* name;
        std::string bytes;
        // Several names can be right at once: the accented bytes of the Spanish line stand for the
        // same characters in Latin-1, Windows-1252 and ISO-8859-15, so no detector could tell
        // these apart.
        std::vector<std::string> accepted;  // what a detector may call it
    };
    // "Él no sabía qué decir, señora. ¿Está aquí el café?" in Latin-1, and a Russian line in
    // Windows-1251.
    const std::string latin1 = "1\n00:00:01,000 --> 00:00:02,000\n\xC9l no sab\xED"
                               "a qu\xE9 decir, se\xF1ora. "
                               "\xBF"
                               "Est\xE1 aqu\xED el caf\xE9?\n\n";
    const std::string cp1251 =
        "1\n00:00:01,000 --> 00:00:02,000\n\xCF\xF0\xE8\xE2\xE5\xF2, \xEA\xE0\xEA \xE4\xE5\xEB\xE0? "
        "\xDD\xF2\xEE \xEE\xF7\xE5\xED\xFC \xF5\xEE\xF0\xEE\xF8\xE8\xE9 \xF4\xE8\xEB\xFC\xEC.\n\n";
    const std::vector<Sample> samples = {
        {"utf8",
            "1\n00:00:01,000 --> 00:00:02,000\nCaf\xC3\xA9 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"
            "\n\n",
            {""}},
        {"ascii", kSubRip, {""}},
        {"latin1", latin1, {"ISO-8859-1", "WINDOWS-1252", "ISO-8859-15"}},
        {"cp1251", cp1251, {"WINDOWS-1251"}},
    };
    for (const Sample& s : samples) {
        const std::string got = DetectTextEncoding(s.bytes);
        EXPECT_NE(std::find(s.accepted.begin(), s.accepted.end(), got), s.accepted.end())
            << s.name << " detected as '" << got << "'";
    }
}

// The sizes are checked in the style text. The comma after the number is part of the search, so 24
// does not also match 240.
TEST(SubtitleText, PlainTextIsATwelfthOfThePictureAndNeverUnderNinePixels)
{
    // Font size in units of a 288-row script: 24 is a twelfth of any height; 9 pixels at 96 rows
    // is 27 units.
    EXPECT_NE(PlainTextStyle({176, 144, 0, 0}).find("Fontsize=24,"), std::string::npos);
    // At 288 rows one script unit is one pixel, so 24 units are 24 pixels; at 144 rows the same 24
    // units make 12.
    EXPECT_NE(PlainTextStyle({352, 288, 0, 0}).find("Fontsize=24,"), std::string::npos);
    // A twelfth of 96 rows would be 8 pixels, under the minimum, so the size goes up to 9 * 288 /
    // 96 = 27 units.
    EXPECT_NE(PlainTextStyle({128, 96, 0, 0}).find("Fontsize=27,"), std::string::npos);
    // A 24-row band holds a 12-pixel line: 6 pixels under it, 12 units.
    EXPECT_NE(PlainTextStyle({176, 144, 0, 24}).find("MarginV=12"), std::string::npos);
}

}  // namespace
}  // namespace velmora
