#include "batch/queue_time.h"

#include <algorithm>
#include <cmath>

namespace velmora {

QueueTimeEstimate::QueueTimeEstimate(std::vector<double> fileSeconds)
    : fileSeconds_(std::move(fileSeconds)), done_(fileSeconds_.size(), 0.0), ended_(fileSeconds_.size(), false)
{
    for (double& seconds : fileSeconds_) {
        if (!(seconds > 0))  // also a NaN from a probe that found nothing
            seconds = 0;
        totalSeconds_ += seconds;
    }
}

void QueueTimeEstimate::Report(int index, double secondsDone, double wallSeconds)
{
    if (index < 0 || index >= fileCount() || ended_[index])
        return;
    currentFile_ = index;
    // A source may give more than its range promised; the range is all that was ever to do.
    const double done = std::clamp(std::isfinite(secondsDone) ? secondsDone : 0.0, 0.0, fileSeconds_[index]);
    if (done > done_[index]) {
        convertedSeconds_ += done - done_[index];
        done_[index] = done;
    }
    wallSeconds_ = std::max(wallSeconds_, wallSeconds);
    Steady(wallSeconds_);
}

void QueueTimeEstimate::FileEnded(int index, double wallSeconds)
{
    if (index < 0 || index >= fileCount() || ended_[index])
        return;
    ended_[index] = true;
    currentFile_ = std::min(index + 1, std::max(0, fileCount() - 1));
    wallSeconds_ = std::max(wallSeconds_, wallSeconds);
    Steady(wallSeconds_);
}

double QueueTimeEstimate::secondsToDo() const
{
    double left = 0;
    for (int i = 0; i < fileCount(); ++i)
        if (!ended_[i])
            left += fileSeconds_[i] - done_[i];
    return left;
}

double QueueTimeEstimate::speed() const
{
    if (!(convertedSeconds_ > 0) || !(wallSeconds_ > 0))
        return 0;
    return convertedSeconds_ / wallSeconds_;
}

double QueueTimeEstimate::rawSecondsLeft() const
{
    const double left = secondsToDo();
    if (!(left > 0))
        return 0;
    const double perSecond = speed();
    return perSecond > 0 ? left / perSecond : -1;
}

void QueueTimeEstimate::Steady(double wallSeconds)
{
    const double estimate = rawSecondsLeft();
    if (estimate < 0)
        return;  // keep what is shown (or nothing) until the speed is measured
    if (shown_ < 0 || estimate == 0) {
        shown_ = estimate;
        shownAt_ = wallSeconds;
        return;
    }
    const double countdown = std::max(0.0, shown_ - (wallSeconds - shownAt_));
    // Above the estimate the band is at least kSteadySeconds, so that the last seconds do not
    // flicker; below it only the fraction, so that the figure never reaches zero while the
    // estimate still says there is time left.
    const double below = kSteadyFraction * estimate;
    const double above = std::max(kSteadySeconds, kSteadyFraction * estimate);
    shown_ = std::clamp(countdown, estimate - below, estimate + above);
    shownAt_ = wallSeconds;
}

}  // namespace velmora
