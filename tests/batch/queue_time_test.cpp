#include "batch/queue_time.h"

#include "batch/progress_text.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// One event of a run: a progress report of a file, or the end of a file.
struct Step {
    enum Kind { kReport, kEnded } kind;
    int index;
    double secondsDone;  // reports only
    double wall;
};

struct Expected {
    double converted;
    double toDo;
    double speed;
    double raw;    // -1: unknown
    double shown;  // -1: unknown
    int current;
};

struct Case {
    std::string name;
    std::vector<double> files;
    std::vector<Step> steps;
    Expected expected;
};

// Test names in listings show the case's name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Step R(int index, double done, double wall) { return {Step::kReport, index, done, wall}; }
const Step E(int index, double wall) { return {Step::kEnded, index, 0, wall}; }

class QueueTimeTable : public ::testing::TestWithParam<Case> {};

TEST_P(QueueTimeTable, Arithmetic)
{
    const Case& c = GetParam();
    QueueTimeEstimate estimate(c.files);
    for (const Step& step : c.steps) {
        if (step.kind == Step::kReport)
            estimate.Report(step.index, step.secondsDone, step.wall);
        else
            estimate.FileEnded(step.index, step.wall);
    }
    const Expected& e = c.expected;
    EXPECT_NEAR(estimate.convertedSeconds(), e.converted, 1e-6);
    EXPECT_NEAR(estimate.secondsToDo(), e.toDo, 1e-6);
    EXPECT_NEAR(estimate.speed(), e.speed, 1e-6);
    EXPECT_NEAR(estimate.rawSecondsLeft(), e.raw, 1e-6);
    EXPECT_NEAR(estimate.secondsLeft(), e.shown, 1e-6);
    EXPECT_EQ(estimate.currentFile(), e.current);
}

// Files of 60 s and 40 s (100 s to convert) unless a row says otherwise.
INSTANTIATE_TEST_SUITE_P(Runs, QueueTimeTable,
    ::testing::Values(
        // Nothing measured: no speed, no figure.
        Case{"before_any_report", {60, 40}, {}, {0, 100, 0, -1, -1, 0}},
        Case{"first_report_without_progress", {60, 40}, {R(0, 0, 1)}, {0, 100, 0, -1, -1, 0}},
        // 10 s of source in 5 s of wall time: 2 s/s; 90 s left take 45 s; the first figure is shown
        // as it is.
        Case{"first_measure_is_shown", {60, 40}, {R(0, 10, 5)}, {10, 90, 2, 45, 45, 0}},
        // Same speed: the estimate (40) equals the countdown (45 - 5), nothing jumps.
        Case{"steady_speed_counts_down", {60, 40}, {R(0, 10, 5), R(0, 20, 10)}, {20, 80, 2, 40, 40, 0}},
        // The speed drops to 22/15: the estimate is 78 / 1.4667 = 53.18; the countdown (35) is
        // below its band (10 %, 5.32 s), so the figure moves to the band's lower edge, 47.86.
        Case{"slowdown_moves_to_band_edge", {60, 40}, {R(0, 10, 5), R(0, 20, 10), R(0, 22, 15)},
            {22, 78, 22.0 / 15, 78 / (22.0 / 15), 78 / (22.0 / 15) * 0.9, 0}},
        // File 0 stopped at 22 s: its other 38 s are not to do any more; 40 s at 1.1 s/s = 36.36;
        // the countdown (42.86) is above the band, so it comes down to its upper edge, 40.00.
        Case{"stopped_file_drops_its_rest", {60, 40}, {R(0, 10, 5), R(0, 20, 10), R(0, 22, 15), E(0, 20)},
            {22, 40, 1.1, 40 / 1.1, 40 / 1.1 * 1.1, 1}},
        // A small wobble inside the band (estimate 28.78 against the countdown 30, band 2.88 s)
        // keeps the countdown.
        Case{"small_wobble_keeps_countdown", {100}, {R(0, 20, 10), R(0, 41, 20)}, {41, 59, 2.05, 59 / 2.05, 30, 0}},
        // Near the end the band is at least 2 s: an estimate of 1.41 s against a countdown of 2 s
        // keeps the countdown.
        Case{"minimum_band_near_the_end", {20}, {R(0, 14, 7), R(0, 17, 8)}, {17, 3, 17.0 / 8, 3 / (17.0 / 8), 2, 0}},
        // Every file ended: nothing left, whatever the speed.
        Case{"all_ended", {60, 40}, {R(0, 10, 5), E(0, 30), R(1, 40, 50), E(1, 51)}, {50, 0, 50.0 / 51, 0, 0, 1}},
        // A file skipped before it started only shortens the queue.
        Case{"skipped_file", {30, 30, 40}, {E(0, 0.1), R(1, 10, 5)}, {10, 60, 2, 30, 30, 1}},
        // More than the range (a source longer than its probe said) counts as the whole range;
        // a report never takes back seconds. (Estimate 4, then 5 against a countdown of 3: the
        // figure rises to 4.5, the lower edge of the band, which below the estimate is 10 % only.)
        Case{"overshoot_and_backwards_reports", {10, 10}, {R(0, 12, 4), R(0, 5, 5)}, {10, 10, 2, 5, 4.5, 0}},
        // The countdown has run out (0) while 1.78 s is still estimated: the figure does not sit at
        // zero, it goes to 1.6 s, the band's lower edge.
        Case{"countdown_never_undercuts_the_end", {20}, {R(0, 10, 5), R(0, 18, 16)},
            {18, 2, 18.0 / 16, 2 / (18.0 / 16), 2 / (18.0 / 16) * 0.9, 0}},
        // Ranges that are empty, reversed or unknown count as nothing to do.
        Case{"bad_ranges", {-5, std::nan(""), 20}, {R(2, 5, 5)}, {5, 15, 1, 15, 15, 2}},
        // Reports for files that are not in the run change nothing.
        Case{"out_of_range_index", {10}, {R(3, 5, 5), E(-1, 5)}, {0, 10, 0, -1, -1, 0}}),
    [](const ::testing::TestParamInfo<Case>& testInfo) { return testInfo.param.name; });

TEST(QueueLine, Texts)
{
    const struct {
        int file, count;
        double left;
        const char16_t* text;
    } rows[] = {
        {2, 5, 190, u"File 2 of 5 \u2014 about 00:03:10 left for all"},
        {1, 40, 3725.4, u"File 1 of 40 \u2014 about 01:02:05 left for all"},
        {1, 3, 59.6, u"File 1 of 3 \u2014 about 00:01:00 left for all"},
        {3, 3, 0, u"File 3 of 3 \u2014 about 00:00:00 left for all"},
        {1, 5, -1, u"File 1 of 5 \u2014 about --:--:-- left for all"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FormatQueueLine(row.file, row.count, row.left), QString::fromUtf16(row.text));
}

}  // namespace
}  // namespace velmora
