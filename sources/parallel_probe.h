#pragma once
// Probes the files being added to the list on worker threads, as many as the process may use,
// and hands the results back in the files' order. Each probe opens its file, reads and closes
// it: nothing is shared between files, so a slow file (a network share, a long seek for the
// thumbnail) holds up only its own worker.
#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/job/subtitle_streams.h"
#include "engine/job/media_file_info.h"
#include "sources/media_probing.h"

namespace velmora {

class ConversionJob;

// What adding one file learns of it.
struct ProbedSource {
    PlayableCheck check;
    MediaFileInfo info{};  // zeros when the probe failed
    std::vector<SubtitleStreamInfo> subtitleStreams;
    QString subtitleFile;  // a subtitle file beside the source, empty when none
    QImage thumbnail;      // the default picture when the file gives none
    double shownAspect = 0;
};

// One file, on any thread. A file that cannot be played is checked only; `fallback` is the
// thumbnail of a file that gives no picture.
ProbedSource ProbeSource(ConversionJob& job, const QString& path, const QImage& fallback);
// The same for a file already found playable: everything but the check.
ProbedSource ProbePlayableSource(ConversionJob& job, const QString& path, const QImage& fallback);

// The program's default thumbnail (DefaulImage.bmp at thumbnail size).
QImage DefaultThumbnail();

// Workers for `files` files: the CPUs the process may use, at most 8 (the disk is shared) and
// never more than the files.
int ProbeWorkers(int files);

class ParallelProbe {
public:
    ParallelProbe(ConversionJob& job, QStringList paths, int workers);
    ~ParallelProbe();  // cancels what has not started and waits for what has
    ParallelProbe(const ParallelProbe&) = delete;
    ParallelProbe& operator=(const ParallelProbe&) = delete;

    // The result of file `index` once it is there; waits at most `waitMs` for it.
    std::optional<ProbedSource> take(int index, int waitMs);
    // No file is started after this.
    void cancel();

private:
    void work();

    ConversionJob& job_;
    const QStringList paths_;
    const QImage fallback_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::optional<ProbedSource>> results_;
    std::atomic<int> next_{0};
    std::atomic<bool> cancelled_{false};
    std::vector<std::thread> workers_;
};

}  // namespace velmora
