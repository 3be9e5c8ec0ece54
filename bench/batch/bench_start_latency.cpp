// How long the window takes from Start to the first file's first progress report, with 10, 100
// and 1,000 files listed (hard links to one short clip, added as the add-files button adds
// them). The report is taken as the first event the engine lets through after its first packet,
// which comes right after its first progress report.
//
//   build/bin/bench_start_latency [largest list, default 1000]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "batch/batch_run.h"
#include "batch/progress_window.h"
#include "engine/job/conversion_job.h"
#include "platform/app_paths.h"
#include "platform/power_off.h"
#include "platform/prompts.h"
#include "settings/output_settings.h"
#include "sources/source_list.h"
#include "tests/support/clips/test_clip.h"
#include "bench/batch/batch_window.h"

using namespace velmora;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MJPEG_VERBOSITY", "-1");
    QApplication app(argc, argv);
    const int largest = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;

    QTemporaryDir dir;
    setDataFolder(dir.filePath("data"));
    test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
    clipSpec.durationSec = 2.0;
    const QString clip = dir.filePath("clip.avi");
    std::string error;
    if (test::makeClip(clipSpec, clip.toStdString(), &error) != 0) {
        std::fprintf(stderr, "cannot make the clip: %s\n", error.c_str());
        return 1;
    }
    std::printf("files listed | Start to first progress report\n");
    for (int count = 10; count <= largest; count *= 10) {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString link = dir.filePath(QString("list%1_%2.avi").arg(count).arg(i));
            if (::link(QFile::encodeName(clip).constData(), QFile::encodeName(link).constData()) != 0)
                QFile::copy(clip, link);
            files << link;
        }
        bench::BatchWindow bench;
        bench.settings.outputFolder = dir.filePath(QString("out%1/").arg(count));
        BatchRun& run = bench.run;
        bench.sources.AddFiles(files);

        QElapsedTimer clock;
        double firstReportMs = -1;
        QObject::connect(&run, &BatchRun::fileStarted, &run, [&](int index, const QString&) {
            if (index != 0)
                return;
            QTimer::singleShot(0, &run, [&] {
                if (firstReportMs < 0)
                    firstReportMs = clock.nsecsElapsed() / 1e6;
                run.StopRun();  // the rest of the list is not what is measured
            });
        });
        clock.start();
        run.OnBtnStartconvert();
        std::printf("%12d | %.0f ms\n", count, firstReportMs);
        std::fflush(stdout);
    }
    return 0;
}
