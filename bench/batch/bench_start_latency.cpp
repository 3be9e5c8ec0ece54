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
#include "bench/batch/nobody_at_the_keyboard.h"

using namespace velmora;
using bench::NoPowerOff;
using bench::SilentPrompts;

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
    SilentPrompts answers;
    setPrompts(&answers);
    NoPowerOff noPowerOff;
    setPowerOff(&noPowerOff);

    std::printf("files listed | Start to first progress report\n");
    for (int count = 10; count <= largest; count *= 10) {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString link = dir.filePath(QString("list%1_%2.avi").arg(count).arg(i));
            if (::link(QFile::encodeName(clip).constData(), QFile::encodeName(link).constData()) != 0)
                QFile::copy(clip, link);
            files << link;
        }
        QWidget window;
        window.resize(750, 546);
        auto* tree = new QTreeWidget(&window);
        tree->setGeometry(18, 26, 685, 167);
        window.show();
        OutputSettings settings;
        settings.frameWidth = 176;
        settings.frameHeight = 144;
        settings.outputFolder = dir.filePath(QString("out%1/").arg(count));
        ConversionJob job;
        ProgressWindow progress(&window);
        SourceList sources(tree, &window, settings, job);
        BatchRun run(&window, sources, settings, job, progress);
        sources.AddFiles(files);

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
