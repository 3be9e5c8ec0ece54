// A batch of mixed clips through the window's batch path, several files at once against one
// after another: wall time, CPU time, how many CPUs were kept busy, and how close the run came
// to the best the CPUs allow (its CPU time spread evenly over every CPU the process may use).
// The outputs of both ways must be the same bytes.
//
//   build/bin/bench_batch_cores [length scale, default 1: clips of 20-60 s]
//   build/bin/bench_batch_cores large <source> <files at once, 0: as many as allowed>
//     six copies of one large source, for the peak memory of a batch of them (run with 1, then 0)
//   taskset -c 0-1 build/bin/bench_batch_cores     (two CPUs; VELMORA_CPUS=N also works)
//
// The clips are made once into $TMPDIR/velmora-bench-batch-<scale> and kept for later runs.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/usable_cpus.h"
#include "batch/batch_run.h"
#include "batch/progress_window.h"
#include "bench/batch/batch_window.h"
#include "engine/job/conversion_job.h"
#include "platform/app_paths.h"
#include "platform/power_off.h"
#include "platform/prompts.h"
#include "settings/output_settings.h"
#include "sources/source_list.h"
#include "tests/support/clips/test_clip.h"

namespace {

using namespace velmora;

constexpr int kClips = 24;

struct Kind {
    test::ClipKind kind;
    int width, height;
    const char* videoCodec;  // null: the kind's own
};

// What people put in such a folder: camera and download AVIs, 720p phone and web MP4s, DVD-like
// MPEG-2, old WMVs, QuickTime clips.
const Kind kKinds[] = {
    {test::ClipKind::Avi, 640, 480, nullptr},
    {test::ClipKind::Mp4, 1280, 720, "libx264"},
    {test::ClipKind::MpegPs, 720, 576, "mpeg2video"},
    {test::ClipKind::Wmv, 320, 240, nullptr},
    {test::ClipKind::Mov, 480, 360, nullptr},
    {test::ClipKind::Avi, 320, 240, nullptr},
};

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QByteArray FolderDigest(const QString& folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        QFile f(file.filePath());
        if (f.open(QIODevice::ReadOnly)) {
            hash.addData(file.fileName().toUtf8());
            hash.addData(f.readAll());
        }
    }
    return hash.result().toHex().left(16);
}

struct Measured {
    double wall = 0;
    double cpu = 0;
    int atOnce = 0;
    QByteArray digest;
};

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int ConvertLarge(const QString& source, int most)
{
    QTemporaryDir dir;
    QStringList copies;
    for (int i = 0; i < 6; ++i) {
        copies << dir.filePath(QString("large%1.%2").arg(i).arg(QFileInfo(source).suffix()));
        if (!QFile::link(source, copies.back()))
            return 1;
    }
    setDataFolder(dir.filePath("data"));
    bench::BatchWindow bench;
    bench.settings.frameRate = 15.0;
    bench.settings.videoBitrate = 96;
    bench.settings.audioBitrate = 12;
    bench.settings.channels = 1;
    bench.settings.sampleRate = 8000;
    bench.settings.outputFolder = dir.filePath("out") + "/";
    bench.sources.AddFiles(copies);
    const long before = PeakKilobytes();
    bench.run.setMostFilesAtOnce(most);
    bench.run.OnBtnStartconvert();
    std::printf("6 x %s, %d at once (%d CPUs): peak %ld MB (%ld MB before the run)\n", qPrintable(source),
        bench.run.lastFilesAtOnce(), UsableCpus(), PeakKilobytes() / 1024, before / 1024);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 3 && std::string(argv[1]) == "large")
        return ConvertLarge(argv[2], std::atoi(argv[3]));
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    const QString clipFolder =
        QDir::temp().filePath(QString("velmora-bench-batch-%1").arg(scale, 0, 'g', 3));
    QDir().mkpath(clipFolder);

    QStringList clips;
    double sourceSeconds = 0;
    for (int i = 0; i < kClips; ++i) {
        const Kind& kind = kKinds[i % std::size(kKinds)];
        test::ClipSpec clip = test::presetClip(kind.kind);
        clip.width = kind.width;
        clip.height = kind.height;
        if (kind.videoCodec)
            clip.videoCodec = kind.videoCodec;
        clip.picture = i % 2 ? test::ClipPicture::Panning : test::ClipPicture::Moving;
        clip.durationSec = scale * (20 + (i * 17) % 41);  // 20 ... 60 s
        sourceSeconds += clip.durationSec;
        const QString path = QDir(clipFolder).filePath(
            QString("clip%1%2").arg(i, 2, 10, QChar('0')).arg(QString::fromStdString(test::clipExtension(kind.kind))));
        if (!QFileInfo::exists(path)) {
            std::string error;
            std::fprintf(stderr, "making %s\n", qPrintable(path));
            if (test::makeClip(clip, path.toStdString(), &error) != 0) {
                std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(path), error.c_str());
                return 1;
            }
        }
        clips << path;
    }

    QTemporaryDir dir;
    setDataFolder(dir.filePath("data"));
    bench::BatchWindow bench;
    OutputSettings& settings = bench.settings;
    settings.frameRate = 15.0;
    settings.videoBitrate = 96;
    settings.audioBitrate = 12;
    settings.channels = 1;
    settings.sampleRate = 8000;
    BatchRun& run = bench.run;
    const bench::SilentPrompts& answers = bench.answers;
    bench.sources.AddFiles(clips);

    const int cpus = UsableCpus();
    auto convert = [&](const QString& name, int most) {
        run.setMostFilesAtOnce(most);
        settings.outputFolder = dir.filePath(name) + "/";
        Measured m;
        const double cpuBefore = CpuSeconds();
        QElapsedTimer clock;
        clock.start();
        run.OnBtnStartconvert();
        m.wall = clock.nsecsElapsed() / 1e9;
        m.cpu = CpuSeconds() - cpuBefore;
        m.atOnce = run.lastFilesAtOnce();
        m.digest = FolderDigest(settings.outputFolder);
        if (answers.last != "Mission accomplished!")
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(answers.last));
        return m;
    };
    const Measured lone = convert("one_after_another", 1);
    const Measured together = convert("files_at_once", 0);

    std::printf("%d clips, %.0f s of source (AVI MPEG-4 640x480 and 320x240, MP4 H.264 720p, MPEG-2 PS 720x576, "
                "WMV 320x240, MOV 480x360) -> 176x144 H.263 + AMR-NB, %d CPUs allowed\n",
        kClips, sourceSeconds, cpus);
    std::printf("| way | files at once | wall | CPU | CPU / wall | wall / (CPU / CPUs) | outputs |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const auto& [name, m] : {std::pair<const char*, const Measured&>{"one after another", lone},
             std::pair<const char*, const Measured&>{"files at once", together}})
        std::printf("| %s | %d | %.2f s | %.2f s | %.1f | %.2f | %s |\n", name, m.atOnce, m.wall, m.cpu,
            m.cpu / m.wall, m.wall / (m.cpu / cpus), m.digest.constData());
    std::printf("outputs %s\n", lone.digest == together.digest ? "byte-identical" : "DIFFER");
    return lone.digest == together.digest ? 0 : 1;
}
