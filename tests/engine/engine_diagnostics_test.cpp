// The engine's leveled log and its open-error messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "base/av_handles.h"
#include "engine/report/engine_diagnostics.h"

namespace velmora {
namespace {

// Follows the libav convention for loggable objects: the first member is a pointer to an AVClass,
// which is read through the untyped context pointer. Another member placed before it would break
// that.
struct NamedThing {
    const AVClass* avClass;
};

// Differs from the class name NamedThing on purpose of the check: the expected text holds "thing",
// so the name must come from this callback.
const char* ThingName(void*) { return "thing"; }

AVClass MakeThingClass()
{
    AVClass thingClass{};
    thingClass.class_name = "NamedThing";
    thingClass.item_name = &ThingName;
    thingClass.version = LIBAVUTIL_VERSION_INT;
    return thingClass;
}

const AVClass kThingClass = MakeThingClass();

// The first message has no newline, so the second continues its line: the error prefix is written
// again, the context name is not. The third starts a new line at info level and gets the name
// without the prefix.
TEST(EngineLogTest, ErrorsGetThePrefixAndTheContextNameAtLineStartOnly)
{
    EngineLogger log;
    const NamedThing thing{&kThingClass};
    testing::internal::CaptureStderr();
    log.Log(&thing, kLogError, "first %d", 1);
    log.Log(&thing, kLogError, " second\n");
    log.Log(&thing, kLogInfo, "third\n");
    const std::string err = testing::internal::GetCapturedStderr();
    // The address changes from run to run, so it is matched as any hexadecimal number.
    const std::regex expected(R"(A>\[thing @ 0x[0-9a-f]+\]first 1A> second\n\[thing @ 0x[0-9a-f]+\]third\n)");
    EXPECT_TRUE(std::regex_match(err, expected)) << err;
}

// At threshold 0 the info and debug messages are dropped but the error still passes, while the
// other logger keeps writing debug text. A null context puts no bracketed name before the message.
TEST(EngineLogTest, ThresholdDecidesWhichLevelsAreWrittenForThatLogAlone)
{
    EngineLogger quiet;
    EngineLogger chatty;
    EXPECT_EQ(quiet.Threshold(), kLogDebug);
    testing::internal::CaptureStderr();
    quiet.Log(nullptr, kLogDebug, "debug\n");
    quiet.SetThreshold(0);
    quiet.Log(nullptr, kLogInfo, "info\n");
    quiet.Log(nullptr, kLogDebug, "debug again\n");
    chatty.Log(nullptr, kLogDebug, "the other log\n");
    quiet.Log(nullptr, kLogError, "error\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "debug\nthe other log\nA>error\n");
    chatty.SetThreshold(kLogDebug);  // the libraries' filter back at its usual level
}

// The libraries' messages about a codec context go to the log of the conversion that claimed it.
TEST(EngineLogTest, LibraryMessagesGoToTheLogThatClaimedTheirContext)
{
    RouteLibraryLog();
    EngineLogger errorsOnly;
    EngineLogger everything;
    // The order of these two calls counts. Setting a threshold also moves the filter the libraries
    // share, so the more talkative log goes last; otherwise the warnings could be held back before
    // either log is asked.
    errorsOnly.SetThreshold(kLogError);
    everything.SetThreshold(kLogDebug);  // the libraries pass warnings on again
    // Declared after the loggers, the contexts are freed before them, so a claimed context does
    // not outlive its log.
    CodecContextPtr first(avcodec_alloc_context3(nullptr));
    CodecContextPtr second(avcodec_alloc_context3(nullptr));
    ASSERT_TRUE(first && second);
    errorsOnly.Claim(first.get());
    everything.Claim(second.get());
    testing::internal::CaptureStderr();
    av_log(first.get(), AV_LOG_WARNING, "not shown\n");
    av_log(second.get(), AV_LOG_WARNING, "shown\n");
    av_log(first.get(), AV_LOG_ERROR, "broken\n");
    const std::string err = testing::internal::GetCapturedStderr();
    // The whole text has to match, so the first context's warning must be absent, not merely out
    // of place. The warning that is shown has no error prefix; the error has one.
    EXPECT_TRUE(std::regex_match(err, std::regex(R"(\[[^\]]+\]shown\nA>\[[^\]]+\]broken\n)"))) << err;
}

// Only the message text is under test: x.avs is a name to print and need not exist. The last case,
// -1, gets the general message.
TEST(PrintOpenErrorTest, WritesTheMessageOfEachCode)
{
    struct Case {
        int code;
        const char* message;
    };
    const Case cases[] = {
        {kOpenErrorIo,
            "A>x.avs: I/O error occurred\nUsually that means that input file is truncated and/or corrupted.\n"},
        {kOpenErrorNumberExpected,
            "A>x.avs: Incorrect image filename syntax.\nUse '%d' to specify the image number:\n"
            "  for img1.jpg, img2.jpg, ..., use 'img%d.jpg';\n  for img001.jpg, img002.jpg, ..., use 'img%03d.jpg'.\n"},
        {kOpenErrorInvalidData, "A>x.avs: Error while parsing header\n"},
        {kOpenErrorNoMemory, "A>x.avs: memory allocation error occurred\n"},
        {kOpenErrorUnknownFormat, "A>x.avs: Unknown format\n"},
        {-1, "A>x.avs: Error while opening file\n"},
    };
    const EngineLogger log;  // on standard error, at its default threshold
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        PrintOpenError(log, "x.avs", c.code);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    // A missing file has no code of its own and falls into the general one, while bad data and I/O
    // errors keep theirs.
    EXPECT_EQ(OpenErrorCodeFromLibrary(AVERROR(ENOENT)), kOpenErrorOther);
    EXPECT_EQ(OpenErrorCodeFromLibrary(AVERROR_INVALIDDATA), kOpenErrorInvalidData);
    EXPECT_EQ(OpenErrorCodeFromLibrary(AVERROR(EIO)), kOpenErrorIo);
}

}  // namespace
}  // namespace velmora
