// The engine's leveled log and its open-error messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "engine/engine_diagnostics.h"

namespace velmora {
namespace {

struct NamedThing {
    const AVClass* avClass;
};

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

class EngineLogTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_threshold = LogThreshold();
        // Start at the beginning of a line whatever earlier tests logged.
        testing::internal::CaptureStderr();
        EngineLog(nullptr, kLogError, "\n");
        testing::internal::GetCapturedStderr();
    }
    void TearDown() override { SetLogThreshold(m_threshold); }
    int m_threshold = 0;
};

TEST_F(EngineLogTest, ErrorsGetThePrefixAndTheContextNameAtLineStartOnly)
{
    const NamedThing thing{&kThingClass};
    testing::internal::CaptureStderr();
    EngineLog(&thing, kLogError, "first %d", 1);
    EngineLog(&thing, kLogError, " second\n");
    EngineLog(&thing, kLogInfo, "third\n");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::regex expected(R"(A>\[thing @ 0x[0-9a-f]+\]first 1A> second\n\[thing @ 0x[0-9a-f]+\]third\n)");
    EXPECT_TRUE(std::regex_match(err, expected)) << err;
}

TEST_F(EngineLogTest, ThresholdDecidesWhichLevelsAreWritten)
{
    SetLogThreshold(kLogDebug);
    testing::internal::CaptureStderr();
    EngineLog(nullptr, kLogDebug, "debug\n");
    SetLogThreshold(0);
    EngineLog(nullptr, kLogInfo, "info\n");
    EngineLog(nullptr, kLogDebug, "debug again\n");
    EngineLog(nullptr, kLogError, "error\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "debug\nA>error\n");
}

TEST_F(EngineLogTest, LibraryMessagesGoThroughTheEngineLog)
{
    RouteLibraryLog();
    SetLogThreshold(kLogError);
    const NamedThing thing{&kThingClass};
    testing::internal::CaptureStderr();
    av_log(const_cast<NamedThing*>(&thing), AV_LOG_WARNING, "not shown\n");
    av_log(const_cast<NamedThing*>(&thing), AV_LOG_ERROR, "broken\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(err, std::regex(R"(A>\[thing @ 0x[0-9a-f]+\]broken\n)"))) << err;
}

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
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        PrintOpenError("x.avs", c.code);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    EXPECT_EQ(OpenErrorCodeFromLibrary(AVERROR(ENOENT)), kOpenErrorOther);
    EXPECT_EQ(OpenErrorCodeFromLibrary(AVERROR_INVALIDDATA), kOpenErrorInvalidData);
    EXPECT_EQ(OpenErrorCodeFromLibrary(AVERROR(EIO)), kOpenErrorIo);
}

}  // namespace
}  // namespace velmora
