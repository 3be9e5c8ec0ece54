/*
 * Probes source files on a pool of worker threads and keeps each result in the slot of the file's
 * own index. Workers draw indexes from a shared atomic counter, probe without the lock, then store
 * under the mutex and signal; the taker waits for that signal and moves the result out. The job is
 * held by reference, so it must outlive the object.
 */
#include "sources/parallel_probe.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/debug_log.h"
#include "base/usable_cpus.h"
#include "engine/job/conversion_job.h"
#include "platform/app_paths.h"
#include "sources/image_loading.h"

namespace velmora {

ProbedSource ProbeSource(ConversionJob& job, const QString& path, const QImage& fallback)
{
    const PlayableCheck check = checkPlayable(path);
    if (!check.playable) {
        ProbedSource refused;
        // A refused file keeps zeroed info and a null thumbnail; the fallback picture is not put
        // in.
        refused.check = check;
        return refused;
    }
    return ProbePlayableSource(job, path, fallback);
}

ProbedSource ProbePlayableSource(ConversionJob& job, const QString& path, const QImage& fallback)
{
    ProbedSource probed;
    // Set without testing: the caller must have checked the file.
    probed.check.playable = true;
    const std::string local = QFile::encodeName(path).toStdString();
    std::memset(&probed.info, 0, sizeof probed.info);
    job.ProbeFile(local.c_str(), &probed.info);  // a failed probe leaves zeros
    probed.subtitleStreams = ListSubtitleStreams(local);
    probed.subtitleFile = QFile::decodeName(SubtitleFileBeside(local).c_str());
    probed.thumbnail = GrabThumbnail(path, &probed.shownAspect);
    if (probed.thumbnail.isNull()) {
        DebugLog(kLogWarn, "Load grab image %s false!", qUtf8Printable(path));
        probed.thumbnail = fallback;
        DebugLog(kLogInfo, "Load default small preview image");
    }
    return probed;
}

QImage DefaultThumbnail()
{
    return LoadImage(kThumbnailWidth, kThumbnailHeight, programFile(QStringLiteral("DefaulImage.bmp")));
}

int ProbeWorkers(int files)
{
    constexpr int kMostWorkers = 8;
    // With 16 CPUs, 3 files give 3 workers and 20 give 8; no files still give 1.
    return std::max(1, std::min({UsableCpus(), kMostWorkers, files}));
}

ParallelProbe::ParallelProbe(ConversionJob& job, QStringList paths, int workers)
    : job_(job), paths_(std::move(paths)), fallback_(DefaultThumbnail()), results_(static_cast<size_t>(paths_.size()))
{
    // The threads start only here, after the members they read are built.
    const int count = std::max(1, std::min(workers, static_cast<int>(paths_.size())));
    for (int i = 0; i < count && !paths_.isEmpty(); ++i)
        workers_.emplace_back([this] { work(); });
}

ParallelProbe::~ParallelProbe()
{
    cancel();
    for (std::thread& worker : workers_)
        worker.join();
}

void ParallelProbe::cancel() { cancelled_.store(true); }

void ParallelProbe::work()
{
    for (;;) {
        if (cancelled_.load())
            return;
        // Each index is handed out once, so no two workers probe the same entry.
        const int index = next_.fetch_add(1);
        if (index >= paths_.size())
            return;
        ProbedSource probed = ProbeSource(job_, paths_[index], fallback_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            results_[static_cast<size_t>(index)] = std::move(probed);
        }
        // Wakes every waiter, as each may wait for a different index.
        ready_.notify_all();
    }
}

std::optional<ProbedSource> ParallelProbe::take(int index, int waitMs)
{
    if (index < 0 || index >= static_cast<int>(results_.size()))
        return std::nullopt;
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<ProbedSource>& slot = results_[static_cast<size_t>(index)];
    ready_.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return slot.has_value(); });
    if (!slot)
        return std::nullopt;
    std::optional<ProbedSource> taken = std::move(slot);
    // A moved-from optional still holds a value; the reset makes a second take of this index find
    // nothing.
    slot.reset();
    return taken;
}

}  // namespace velmora
