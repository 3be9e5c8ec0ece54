// Adds 20 files of 640 x 480 the way the source list does (isPlayBackAble, ProbeFile,
// GrabImage) and times each step per file; then times single frame grabs.
#include <QApplication>
#include <QFile>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "engine/job/conversion_job.h"
#include "platform/app_paths.h"
#include "platform/media/media_detector.h"
#include "settings/output_settings.h"
#include "sources/media_probing.h"
#include "sources/parallel_probe.h"
#include "sources/source_list.h"
#include "tests/support/clips/test_clip.h"

using namespace velmora;

namespace {
// Reads the timer without stopping or resetting it, so a step that must not include the one before
// it needs a restart first. Nanoseconds keep the fraction: 2,500,000 ns gives 2.5.
double msSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }
}  // namespace

// Makes all the clips first and then times them in three tables: the steps of adding a file, a
// lone frame grab, and the filling of long lists. The optional argument is the length in seconds
// of the 20 clips; a clip that cannot be made ends the run with 1.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come before
    // it. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MJPEG_VERBOSITY", "-1");  // warnings still print: keep the table readable
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;

    // Holds the clips and the links to them, and deletes them when main returns, so it has to
    // outlive everything that opens them.
    QTemporaryDir dir;
    setDataFolder(dir.path());
    std::fprintf(stderr, "making 20 clips of 640x480, %.0f s each...\n", seconds);
    std::vector<QString> files;
    const auto& kinds = test::allClipKinds();
    for (int i = 0; i < 20; ++i) {
        // The kinds are taken in turn and start again when they run out: with 8 of them, clips 0,
        // 8 and 16 would share one. The number in the file name keeps their paths apart.
        const test::ClipKind kind = kinds[static_cast<size_t>(i) % kinds.size()];
        test::ClipSpec clipSpec = test::presetClip(kind);
        clipSpec.width = 640;
        clipSpec.height = 480;
        clipSpec.durationSec = seconds;
        const QString path = dir.path() + QStringLiteral("/clip%1_").arg(i, 2, 10, QLatin1Char('0')) +
            QString::fromStdString(test::clipKindName(kind) + test::clipExtension(kind));
        std::string error;
        if (test::makeClip(clipSpec, path.toStdString(), &error) != 0) {
            std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(path), error.c_str());
            return 1;
        }
        files.push_back(path);
    }

    // Silence the per-call trace lines while timing.
    std::fflush(stderr);
    // stderr stays on /dev/null until the program ends, which is why the tables go to stdout.
    std::FILE* savedErr = std::freopen("/dev/null", "w", stderr);
    (void)savedErr;

    std::printf("Adding 20 files of 640x480 (%.0f s each): milliseconds per step\n", seconds);
    std::printf("%-22s %12s %10s %10s %9s\n", "file", "playable", "probe", "grab", "total");
    ConversionJob job;
    double sumPlay = 0, sumProbe = 0, sumGrab = 0;
    for (const QString& path : files) {
        QElapsedTimer t;
        t.start();
        const bool playable = isPlayBackAble(path);
        const double play = msSince(t);
        t.restart();
        MediaFileInfo info{};
        // The converted path is a temporary that lives until this statement ends, so the pointer
        // is good for the call only.
        job.ProbeFile(path.toLocal8Bit().constData(), &info);
        const double probe = msSince(t);
        t.restart();
        const int grabbed = GrabImage(path);
        const double grab = msSince(t);
        sumPlay += play;
        sumProbe += probe;
        sumGrab += grab;
        // " !!" marks a file found not playable and "!" a grab that returned 0; their times still
        // count in the sums. The marks fill the columns up to the header's widths: 9 + 3 = 12 and
        // 9 + 1 = 10.
        std::printf("%-22s %9.1f%s %10.1f %9.1f%s %9.1f\n", qPrintable(path.section(QLatin1Char('/'), -1)), play,
            playable ? "   " : " !!", probe, grab, grabbed ? " " : "!", play + probe + grab);
    }
    const double n = static_cast<double>(files.size());
    std::printf("%-22s %12.1f %10.1f %10.1f %9.1f\n", "mean per file", sumPlay / n, sumProbe / n, sumGrab / n,
        (sumPlay + sumProbe + sumGrab) / n);
    std::printf("%-22s %12.1f %10.1f %10.1f %9.1f\n\n", "all 20 files", sumPlay, sumProbe, sumGrab,
        sumPlay + sumProbe + sumGrab);

    std::printf("One frame grab (detector open, picture at 10 %%, 89x68 in memory), per file:\n");
    std::printf("%-22s %10s %10s\n", "file", "open", "grab");
    double sumOpen = 0, sumOne = 0;
    for (const QString& path : files) {
        QElapsedTimer t;
        t.start();
        // A new detector for each file, made after the timer starts, so "open" includes its
        // construction. It is destroyed after both readings and counts in neither.
        MediaDetector det;
        det.put_Filename(path);
        const double open = msSince(t);
        t.restart();
        QImage image;
        det.GetBitmapBits(seconds * 0.1, kThumbnailWidth, kThumbnailHeight, &image);
        const double grab = msSince(t);
        sumOpen += open;
        sumOne += grab;
        std::printf("%-22s %10.1f %10.1f\n", qPrintable(path.section(QLatin1Char('/'), -1)), open, grab);
    }
    std::printf("%-22s %10.1f %10.1f\n\n", "mean per file", sumOpen / n, sumOne / n);

    // A long list: the same small clip added 100, 1,000 and 3,000 times through the window's
    // list (links to one file), against the probes themselves done as often.
    test::ClipSpec small = test::presetClip(test::ClipKind::Avi);
    small.durationSec = 1;
    const QString one = dir.path() + QStringLiteral("/small.avi");
    if (test::makeClip(small, one.toStdString()) != 0)
        return 1;
    std::printf("Filling the list (a 160x120 clip of 1 s, as often as shown): seconds. The probes run side by\n"
                "side on the workers the list uses; 'beyond' is what the list costs past them.\n");
    std::printf("%8s %8s %12s %12s %12s %14s\n", "files", "workers", "list", "probes", "beyond", "one by one");
    for (const int count : {100, 1000, 3000}) {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            // The count is part of the name, so many_100_0 and many_1000_0 do not collide in the
            // shared folder. The links are made before the timer starts.
            const QString link = dir.path() + QStringLiteral("/many_%1_%2.avi").arg(count).arg(i);
            QFile::link(one, link);
            paths << link;
        }
        QWidget window;
        window.resize(750, 400);
        auto* tree = new QTreeWidget(&window);
        tree->setGeometry(10, 10, 700, 300);
        window.show();
        OutputSettings settings;
        ConversionJob listJob;
        // Declared last and so destroyed first, while the tree, window, settings and job it was
        // given still exist.
        SourceList list(tree, &window, settings, listJob);
        QElapsedTimer t;
        t.start();
        list.AddFiles(paths);
        const double filled = msSince(t) / 1000;
        t.restart();
        {
            // The inner block ends before the time is read, so the probe's destruction is counted
            // too. Results are collected in index order, each asked for again until take returns
            // true.
            ParallelProbe probe(listJob, paths, ProbeWorkers(count));
            for (int i = 0; i < count; ++i)
                while (!probe.take(i, 1000)) {
                }
        }
        const double probes = msSince(t) / 1000;
        t.restart();
        const QImage fallback = DefaultThumbnail();
        for (const QString& path : paths)
            ProbeSource(listJob, path, fallback);
        const double serial = msSince(t) / 1000;
        // "beyond" is the difference of two separate runs, so noise can push it below zero: 2.10 s
        // for the list and 2.15 s for the probes gives -0.05.
        std::printf("%8d %8d %12.2f %12.2f %12.2f %14.2f\n", count, ProbeWorkers(count), filled, probes,
            filled - probes, serial);
        std::fflush(stdout);
    }
    return 0;
}
