/*
 * Checks DebugLog through its visible results: the text on standard error and the log file in the
 * cache folder. Its behaviour is steered by environment variables, which are shared by the whole
 * process, so the tests set them first, call ResetDebugLogThreshold, then capture standard error
 * around the logging calls. Expected texts include the level prefix and the newline.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/debug_log.h"

namespace velmora {
namespace {

// Writes one line at every level with the variable set as given and returns stderr.
std::string logEveryLevel(const char* verbosity)
{
    setenv("VELMORA3GP_DEBUG", "1", 1);
    if (verbosity)
        setenv("MJPEG_VERBOSITY", verbosity, 1);
    else
        unsetenv("MJPEG_VERBOSITY");
    // Must come after the variables are set, so that the calls below work from the new values and
    // not from an earlier case.
    ResetDebugLogThreshold();
    ::testing::internal::CaptureStderr();
    DebugLog(kLogDebug, "d%d", 1);
    DebugLog(kLogInfo, "i%d", 2);
    DebugLog(kLogWarn, "w%d", 3);
    DebugLog(kLogError, "e%d", 4);
    // Level 5 lies outside the four named levels; its text is in no expected output, even when
    // there is no threshold.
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
    // Warnings and errors are expected in every case, even at threshold 4, so verbosity can
    // silence only debug and info.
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
    setenv("VELMORA3GP_DEBUG", "1", 1);
    ResetDebugLogThreshold();
    const std::string message(2000, 'x');
    ::testing::internal::CaptureStderr();
    DebugLog(kLogWarn, "%s", message.c_str());
    const std::string out = ::testing::internal::GetCapturedStderr();
    // The limit counts the message alone: of 2000 characters 1023 remain, with prefix and newline
    // added on top.
    EXPECT_EQ(out, "++ WARN: [???] " + std::string(1023, 'x') + "\n");
}

// Quiet by default: the lines go to the log file in the cache folder, standard error stays
// empty unless VELMORA3GP_DEBUG asks.
TEST(DebugLog, GoesToTheCacheFolderAndToStandardErrorOnlyWhenAsked)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/velmora-log-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("XDG_CACHE_HOME", folder, 1);
    unsetenv("MJPEG_VERBOSITY");
    // The cast gives all three elements one type; a bare nullptr would break the deduction of the
    // list.
    for (const char* debug : {static_cast<const char*>(nullptr), "0", "1"}) {
        SCOPED_TRACE(debug ? debug : "unset");
        if (debug)
            setenv("VELMORA3GP_DEBUG", debug, 1);
        else
            unsetenv("VELMORA3GP_DEBUG");
        ResetDebugLogThreshold();
        EXPECT_EQ(DebugLogPath(), std::string(folder) + "/velmora3gp/velmora3gp.log");
        ::testing::internal::CaptureStderr();
        DebugLog(kLogWarn, "line %s", debug ? debug : "unset");
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, std::string(debug && std::string(debug) == "1" ? "++ WARN: [???] line 1\n" : ""));
        ResetDebugLogThreshold();  // closes the file
        std::ifstream log(DebugLogPath());
        const std::string written((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        // Each pass logs a different ending (unset, 0, 1), so a line left by an earlier pass
        // cannot satisfy this search.
        EXPECT_NE(written.find(std::string("++ WARN: [???] line ") + (debug ? debug : "unset")), std::string::npos)
            << written;
    }
    unsetenv("XDG_CACHE_HOME");
    setenv("VELMORA3GP_DEBUG", "1", 1);
    ResetDebugLogThreshold();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace velmora
