// The console program: the option table as the help shows it, the printers, and the exit
// statuses of fatal errors, all seen from outside the process.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/options/option_table.h"
#include "tests/engine/engine_process.h"

namespace velmora {
namespace {

using test::EngineProcessResult;
using test::RunEngineProgram;

// All but one of the tests start the engine as a child process and compare its exit status and
// output streams with fixed text; the option table test reads the table directly. ExpectedGroups
// holds the help listing as data, and Split turns its blank-separated strings into name lists. The
// option rows are read from standard output, while the banner, format lists, licence and error
// messages are read from standard error. Each run here is expected to end with status 1, even when
// it only prints information, so the text is what tells the outcomes apart.
std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> names;
    std::istringstream stream(list);
    std::string name;
    while (stream >> name)
        names.push_back(name);
    return names;
}

// The help groups and their rows, in the order the help must show them.
const std::vector<std::pair<std::string, std::vector<std::string>>>& ExpectedGroups()
{
    // Built on the first call and kept for the whole program, so the returned reference stays
    // valid. The lists hold 177 names, the same number as the named rows checked in the table
    // test, so adding an option means changing both places.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> groups = {
        {"Main options:",
            Split("L h version formats f img i y t fs ss itsoffset title timestamp author copyright "
                  "comment v target dframes hq")},
        {"Video options:",
            Split("b vframes r s aspect fixaspect croptop cropbottom cropleft cropright padtop "
                  "padbottom padleft padright padcolor vn bt maxrate minrate bufsize vcodec sameq "
                  "pass passlogfile burnsubs")},
        {"Advanced Video options:",
            Split("pix_fmt g intra qscale qmin qmax lmin lmax mblmin mblmax qdiff qblur qsquish qcomp rc_init_cplx "
                  "b_qfactor i_qfactor b_qoffset i_qoffset ibias pbias rc_eq rc_override me dct_algo idct_algo "
                  "me_threshold mb_threshold er ec bf mbd mbcmp ildctcmp subcmp cmp precmp preme lelim celim "
                  "lumi_mask dark_mask scplx_mask tcplx_mask p_mask 4mv obmc lf part bug strict deinterlace ildct "
                  "ilme psnr vstats vhook aic aiv umv ssm alt qprd cbp trell mv0 naq cgop sgop noout scan_offset "
                  "qpel intra_matrix inter_matrix top nr qns sc_threshold me_range dc coder context pred vprofile "
                  "vlevel nssew subq lowres vtag skip_threshold skip_factor skip_exp skip_cmp")},
        {"Audio options:", Split("aframes ab ar ac an acodec vol loudness")},
        {"Advanced Audio options:", Split("atag")},
        {"Audio/Video grab options:", Split("vd vc tvstd ad grab gd")},
        {"Advanced options:",
            Split("map map_meta_data debug vismv benchmark dump hex bitexact re loop threads "
                  "vsync async copyts shortest ps error muxrate packetsize muxdelay muxpreload "
                  "muxab muxvb")},
    };
    return groups;
}

TEST(OptionTableTest, HasEveryRowOnceEndedByAnEmptyRow)
{
    const OptionSpec* table = EngineOptionTable();
    // The size includes the closing empty row: 177 named rows at 0 to 176 and the end mark at 177.
    // This has to stop the test on a mismatch, because the lines below index the table by these
    // fixed numbers.
    ASSERT_EQ(EngineOptionTableSize(), 178);
    EXPECT_STREQ(table[177].name, "");
    std::set<std::string> names;
    for (int i = 0; i < 177; ++i) {
        const OptionSpec& row = table[i];
        EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
        // A row either stores its value in a member or calls a handler, never both and never
        // neither. The checks below compare both ways, so a member pointer left set on a row of
        // another kind fails too.
        const bool stores = row.flags & (kOptBool | kOptString | kOptInt | kOptFloat);
        // A storing row names the member of the kind its flags say.
        const bool intMember = row.int_member != nullptr;
        const bool floatMember = row.float_member != nullptr;
        const bool stringMember = row.string_member != nullptr;
        // Booleans and integers share the integer member; floats and strings each have their own.
        EXPECT_EQ(intMember, (row.flags & (kOptBool | kOptInt)) != 0) << row.name;
        EXPECT_EQ(floatMember, (row.flags & kOptFloat) != 0) << row.name;
        EXPECT_EQ(stringMember, (row.flags & kOptString) != 0) << row.name;
        EXPECT_EQ(!stores, row.handler != nullptr) << row.name;
        // Storing kinds that read a value must take one, and booleans must not.
        if (row.flags & (kOptString | kOptInt | kOptFloat)) {
            EXPECT_TRUE(row.flags & kOptHasArg) << row.name;
        }
        if (row.flags & kOptBool) {
            EXPECT_FALSE(row.flags & kOptHasArg) << row.name;
        }
    }
}

TEST(EngineConsoleTest, HelpListsTheSevenGroupsWithEveryRowInOrder)
{
    const EngineProcessResult result = RunEngineProgram({"-h"});
    EXPECT_EQ(result.exitStatus, 1);
    // Searching backwards from position 0 can only match at the very start, so this form means
    // "begins with" throughout these tests.
    EXPECT_EQ(result.err.rfind("velmora-engine version", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("\nusage: velmora-engine [[infile options] -i infile]... "
                              "{[outfile options] outfile}...\n"),
        std::string::npos);

    // Rebuild the groups from the output and compare them with the expected lists.
    std::vector<std::pair<std::string, std::vector<std::string>>> shown;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        // Rows begin with a dash and anything else that is not blank is taken as a group title, so
        // a stray line in the help shows up as an unexpected group.
        if (line[0] != '-') {
            shown.push_back({line, {}});
            continue;
        }
        // A row before the first title would make back() run on an empty vector, so the test stops
        // here.
        ASSERT_FALSE(shown.empty()) << line;
        // Takes the text between the dash and the first space: "-b bitrate" gives "b". Without a
        // space the rest of the line is taken.
        shown.back().second.push_back(line.substr(1, line.find(' ') - 1));
    }
    // Titles, rows and their order are compared together, so a missing, extra or moved option
    // fails.
    EXPECT_EQ(shown, ExpectedGroups());

    // These whole lines also fix the padding: both descriptions start in the same column whatever
    // the length of the option. The last two checks fix the blank line, absent before the first
    // group and present before a later one.
    EXPECT_NE(result.out.find("\n-b bitrate          set video bitrate (in kbit/s)\n"), std::string::npos);
    EXPECT_NE(result.out.find("\n-y                  overwrite output files\n"), std::string::npos);
    EXPECT_EQ(result.out.rfind("Main options:\n-L  ", 0), 0u);
    EXPECT_NE(result.out.find("\n\nAdvanced options:\n-map file:stream  "), std::string::npos);
}

TEST(EngineConsoleTest, FormatsListsContainersCodecsAndTheFixedSections)
{
    const EngineProcessResult result = RunEngineProgram({"-formats"});
    EXPECT_EQ(result.exitStatus, 1);
    const std::string& err = result.err;
    EXPECT_EQ(err.rfind("File formats:\n", 0), 0u);
    // The line break in front and the blank behind keep a name from matching inside a longer one.
    // D marks a format that can be read and E one that can be written, so aac is expected as read
    // only.
    for (const char* line : {"\n DE 3gp ", "\n DE 3g2 ", "\n DE mp4 ", "\n DE avi ", "\n D  aac "})
        EXPECT_NE(err.find(line), std::string::npos) << line;
    EXPECT_NE(err.find("\nImage formats (filename extensions, if any, follow):\n"), std::string::npos);
    EXPECT_NE(err.find("\nCodecs:\n"), std::string::npos);
    for (const char* line : {"\n DEV", "\n  EV    xvid\n", "\n  EV    libxvid\n", "\n DEA D  amr_nb\n"})
        EXPECT_NE(err.find(line), std::string::npos) << line;
    for (const char* codec : {" h263\n", " h263p\n", " mpeg4\n", " libopencore_amrnb\n"})
        EXPECT_NE(err.find(codec), std::string::npos) << codec;
    EXPECT_NE(err.find("\nSupported file protocols:\n"
                       "Frame size, frame rate abbreviations:\n"
                       " ntsc pal qntsc qpal sntsc spal film ntsc-film sqcif qcif cif 4cif\n"
                       "Motion estimation methods:\n"
                       " zero(fastest) full(slowest) log phods epzs(default) x1\n\n"),
        std::string::npos);

    // Names come in ascending order, each once.
    const size_t begin = err.find("File formats:\n") + 14;
    const size_t end = err.find("\n\n", begin);
    std::istringstream formats(err.substr(begin, end - begin));
    std::string line;
    // Sorts before names that start with a digit such as 3g2, so the first comparison holds. The
    // comparison is strict, which makes a repeated name fail as well as a misplaced one.
    std::string previous = "000";
    while (std::getline(formats, line)) {
        // Skips the leading blank and the two flag columns, then takes the first word: " DE 3gp"
        // gives "3gp". A line with flags but no name makes at() throw, which fails the test.
        const std::string name = Split(line.substr(3)).at(0);
        EXPECT_LT(previous, name);
        previous = name;
    }
}

TEST(EngineConsoleTest, VersionAndLicenceEndWithStatusOne)
{
    const EngineProcessResult version = RunEngineProgram({"-version"});
    EXPECT_EQ(version.exitStatus, 1);
    // Counting line breaks fixes the version text at exactly three lines.
    EXPECT_EQ(std::count(version.err.begin(), version.err.end(), '\n'), 3);
    EXPECT_EQ(version.err.rfind("velmora-engine version ", 0), 0u);

    const EngineProcessResult licence = RunEngineProgram({"-L"});
    EXPECT_EQ(licence.exitStatus, 1);
    EXPECT_NE(licence.err.find("GNU General Public License"), std::string::npos);
    EXPECT_NE(licence.err.find("either version 2 of the License"), std::string::npos);
}

TEST(EngineConsoleTest, FatalErrorsEndTheProgramWithStatusOneRightAfterTheMessage)
{
    const std::string output = testing::TempDir() + "velmora_console_fatal.3gp";
    // A file left by an earlier run would make the check that no output exists fail, so it is
    // removed first.
    std::filesystem::remove(output);
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Each case breaks one rule: 0 lies below the range 1 to 31, and 175 is odd.
    const Case cases[] = {
        {{"-qdiff", "0", output}, "A>qdiff must be >= 1 and <= 31\n"},
        {{"-s", "175x144", output}, "A>Frame size must be a multiple of 2\n"},
    };
    // Each child costs a program start; the other messages are checked in-process.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const EngineProcessResult result = RunEngineProgram(c.arguments);
        EXPECT_EQ(result.exitStatus, 1);
        // The whole of standard error must equal the message. A banner before it, or a second
        // complaint from parsing that went on, would fail here.
        EXPECT_EQ(result.err, c.message);
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST(EngineConsoleTest, NothingToConvertEndsWithStatusOne)
{
    const EngineProcessResult none = RunEngineProgram({});
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_EQ(none.err, "A>Must supply at least one output file\n");

    // A bad top pad band is reported and parsing goes on.
    const EngineProcessResult pad = RunEngineProgram({"-padtop", "3"});
    EXPECT_EQ(pad.exitStatus, 1);
    // The odd value 3 draws the first message, and the second shows that the engine still reached
    // its check for an output file. The exit status alone could not tell this from a fatal error.
    EXPECT_EQ(pad.err, "A>Top pad size must be a multiple of 2\nA>Must supply at least one output file\n");
}

}  // namespace
}  // namespace velmora
