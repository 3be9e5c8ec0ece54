#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/debug_log.h"

namespace velmora {
namespace {

// Writes one line at every level with the variable set as given and returns stderr.
std::string logEveryLevel(const char* verbosity)
{
    if (verbosity)
        setenv("MJPEG_VERBOSITY", verbosity, 1);
    else
        unsetenv("MJPEG_VERBOSITY");
    ResetDebugLogThreshold();
    ::testing::internal::CaptureStderr();
    DebugLog(kLogDebug, "d%d", 1);
    DebugLog(kLogInfo, "i%d", 2);
    DebugLog(kLogWarn, "w%d", 3);
    DebugLog(kLogError, "e%d", 4);
    DebugLog(5, "never");
    const std::string out = ::testing::internal::GetCapturedStderr();
    unsetenv("MJPEG_VERBOSITY");
    ResetDebugLogThreshold();
    return out;
}

TEST(DebugLog, VerbosityFiltersDebugAndInfo)
{
    const std::string debug = "--DEBUG: [???] d1\n";
    const std::string info = "   INFO: [???] i2\n";
    const std::string rest = "++ WARN: [???] w3\n**ERROR: [???] e4\n";
    const struct {
        const char* verbosity;
        std::string expected;
    } cases[] = {
        {nullptr, debug + info + rest}, {"3", debug + info + rest}, {"7", debug + info + rest},
        {"2", debug + info + rest},   // threshold 1: nothing below it
        {"1", info + rest},           // threshold 2
        {"0", rest},                  // threshold 3
        {"-1", rest},                 // threshold 4
        {"-5", debug + info + rest},  // out of range: no threshold
        {"abc", rest},                // reads as 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(logEveryLevel(c.verbosity), c.expected) << (c.verbosity ? c.verbosity : "unset");
}

TEST(DebugLog, LongMessageIsCutTo1023Characters)
{
    unsetenv("MJPEG_VERBOSITY");
    ResetDebugLogThreshold();
    const std::string message(2000, 'x');
    ::testing::internal::CaptureStderr();
    DebugLog(kLogWarn, "%s", message.c_str());
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "++ WARN: [???] " + std::string(1023, 'x') + "\n");
}

}  // namespace
}  // namespace velmora
