#pragma once
// How long the rest of a batch run will take, for the progress window's queue line. Plain C++
// with no Qt: it is pure arithmetic on seconds.
//
// The speed is measured across the whole run so far: source seconds converted per second of
// wall time, so the opening of every file, the probing between files and the output writing all
// count. What is left is the source seconds still to convert (trimmed ranges) at that speed.
// The shown figure counts down between reports and follows a new estimate only as far as it
// must: when the estimate leaves a band around the countdown, the shown figure moves to the
// band's nearest edge, never further. So it stays close to the estimate without jumping with
// every small change in speed.
#include <vector>

namespace velmora {

class QueueTimeEstimate {
public:
    // The band around the estimate inside which the countdown is kept: this fraction of the
    // estimate; above the estimate never less than kSteadySeconds.
    static constexpr double kSteadyFraction = 0.10;
    static constexpr double kSteadySeconds = 2.0;

    // Source seconds of each file of the run, in run order (a negative range counts as 0).
    explicit QueueTimeEstimate(std::vector<double> fileSeconds = {});

    // File `index` has converted `secondsDone` of its range; `wallSeconds` since the run began.
    // Reports of one file never take back seconds already reported.
    void Report(int index, double secondsDone, double wallSeconds);
    // File `index` has ended, whether converted, stopped, failed or skipped: none of it is left.
    void FileEnded(int index, double wallSeconds);

    int fileCount() const { return static_cast<int>(fileSeconds_.size()); }
    // The file last reported or started (0-based); 0 before any report.
    int currentFile() const { return currentFile_; }

    double totalSeconds() const { return totalSeconds_; }
    double convertedSeconds() const { return convertedSeconds_; }
    // Source seconds of the files not yet ended, less what they have converted.
    double secondsToDo() const;
    // Source seconds per wall second so far; 0 while nothing is measured.
    double speed() const;
    // The unsteadied estimate: seconds to do / speed; -1 while the speed is unknown.
    double rawSecondsLeft() const;
    // The figure to show; -1 while unknown, 0 when nothing is left.
    double secondsLeft() const { return shown_; }

private:
    void Steady(double wallSeconds);

    std::vector<double> fileSeconds_;
    std::vector<double> done_;
    std::vector<bool> ended_;
    double totalSeconds_ = 0;
    double convertedSeconds_ = 0;
    double wallSeconds_ = 0;
    int currentFile_ = 0;
    double shown_ = -1;
    double shownAt_ = 0;
};

}  // namespace velmora
