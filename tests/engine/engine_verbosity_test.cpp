// What the console program always tells about a conversion, however quiet it is asked to be:
// the descriptions of the input and of the output.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/engine_process.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

TEST(EngineVerbosityTest, InputAndOutputDescriptionsStayAtEveryVerbosity)
{
    const std::string source = test::TestFolder() + "/verbosity_source.avi";
    test::ClipSpec clip = test::presetClip(test::ClipKind::Avi);
    clip.durationSec = 0.4;
    std::string error;
    ASSERT_EQ(test::makeClip(clip, source, &error), 0) << error;

    for (const char* level : {"0", "1", "2"}) {
        SCOPED_TRACE(std::string("-v ") + level);
        const std::string output = test::TestFolder() + "/verbosity_" + level + ".3gp";
        const test::EngineProcessResult run = test::RunEngineProgram({"-v", level, "-y", "-i", source, "-vcodec",
            "h263", "-s", "176x144", "-acodec", "amr_nb", "-ar", "8000", "-ac", "1", "-ab", "12", output});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_NE(run.err.find("Input #0, avi, from '" + source + "'"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Output #0, 3gp, to '" + output + "'"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Stream #0:0"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace velmora
