// Costs of the window's batch run against the bare engine.
//
// Ten clips go through the start button's path of the window (source list, progress window,
// event pumping after every packet, drawn offscreen), and the same ten through velmora-engine,
// one process after the other, with the arguments the front end builds. A third side calls the
// engine in this process with no window at all (the front end's Run, no progress callback, no
// event pump), which shows what the window itself adds. Each side runs once per round, one after
// the other, so that the batch path and the bare engine of one round meet the same load; the
// figure is the median over the rounds of that per-round ratio, with its quartiles as the spread.
//
//   build/bin/bench_batch [clip seconds, default 4] [rounds, default 41]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdio>
#include <vector>

#include "batch/batch_run.h"
#include "batch/progress_window.h"
#include "engine/job/conversion_job.h"
#include "platform/app_paths.h"
#include "platform/power_off.h"
#include "platform/prompts.h"
#include "settings/job_settings.h"
#include "engine/report/progress_record.h"
#include "settings/output_settings.h"
#include "sources/row_text.h"
#include "sources/source_list.h"
#include "tests/support/clips/test_clip.h"
#include "bench/batch/batch_window.h"

namespace {

using namespace velmora;

constexpr int kClips = 10;
constexpr int kDefaultRounds = 41;

// The value below which a share `q` (0 ... 1) of the values lie, between neighbours.
double Quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const size_t below = static_cast<size_t>(at);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

// Middle half of the values around their median, as a share of the median in %: how much the
// rounds themselves vary.
double SpreadPercent(const std::vector<double>& values)
{
    return (Quantile(values, 0.75) - Quantile(values, 0.25)) / Quantile(values, 0.5) * 100.0;
}

// Where the median of the values' distribution lies with 95 % confidence: the order statistics
// n/2 -+ 0.98 sqrt(n) (no assumption about the distribution's shape). It narrows as rounds are
// added; a figure means something against a limit once this interval is narrower than the limit.
std::pair<double, double> MedianInterval(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const double n = static_cast<double>(values.size());
    const double half = 0.98 * std::sqrt(n);
    const size_t low = static_cast<size_t>(std::max(0.0, std::floor(n / 2 - half)));
    const size_t high = static_cast<size_t>(std::min(n - 1, std::ceil(n / 2 + half)));
    return {values[low], values[high]};
}


// The front end's argument vector for one file, source named directly.
QStringList EngineArguments(const VideoItemData& r, const OutputSettings& s)
{
    auto f2 = [](double v) { return QString::asprintf("%.2f", v); };
    return {"-ss", f2(r.start), "-i", r.sourcePath, "-title", BaseNameOf(r.sourcePath), "-bitexact", "-vcodec",
        videoCodecName(s), "-b", QString::number(s.videoBitrate), "-s",
        QString::asprintf("%dX%d", s.frameWidth, s.frameHeight), "-r", QString::asprintf("%f", s.frameRate), "-vol",
        QString::number(s.volume), "-acodec", "amr_nb", "-ar", QString::number(s.sampleRate), "-ac",
        QString::number(s.channels), "-ab", QString::number(s.audioBitrate / s.channels), "-ss", f2(r.start), "-t",
        f2(r.end - r.start), r.outputPath};
}

// Bytes of every file in a folder: both sides must write the same outputs.
qint64 FolderBytes(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
        total += file.size();
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MJPEG_VERBOSITY", "-1");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
    const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : kDefaultRounds;
    const QString engine = QCoreApplication::applicationDirPath() + "/velmora-engine";

    QTemporaryDir dir;
    setDataFolder(dir.filePath("data"));
    QStringList clips;
    for (int i = 0; i < kClips; ++i) {
        test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
        clipSpec.width = 320;
        clipSpec.height = 240;
        clipSpec.durationSec = seconds;
        const QString path = dir.filePath(QString("clip%1.avi").arg(i));
        std::string error;
        if (test::makeClip(clipSpec, path.toStdString(), &error) != 0) {
            std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(path), error.c_str());
            return 1;
        }
        clips << path;
    }

    bench::BatchWindow bench;
    OutputSettings& settings = bench.settings;
    settings.frameRate = 25.0;
    settings.videoBitrate = 118;
    SourceList& sources = bench.sources;
    BatchRun& run = bench.run;
    const bench::SilentPrompts& answers = bench.answers;
    sources.AddFiles(clips);

    std::vector<double> batchMs, engineMs, bareMs, probeMs;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        sources.GetSourceInformation();  // what the batch run's first step costs
        probeMs.push_back(clock.nsecsElapsed() / 1e6);

        settings.outputFolder = dir.filePath(QString("batch%1/").arg(round));
        clock.start();
        run.OnBtnStartconvert();
        batchMs.push_back(clock.nsecsElapsed() / 1e6);
        if (answers.last != "Mission accomplished!") {
            std::fprintf(stderr, "batch run failed: %s\n", qPrintable(answers.last));
            return 1;
        }

        settings.outputFolder = dir.filePath(QString("engine%1/").arg(round));
        QDir().mkpath(settings.outputFolder);
        sources.GetSourceInformation();  // output paths into the engine's folder (not timed)
        clock.start();
        for (const VideoItemData& record : sources.items()) {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(engine, EngineArguments(record, settings));
            if (!process.waitForFinished(-1) || process.exitCode() != 0) {
                std::fprintf(stderr, "velmora-engine failed on %s\n", qPrintable(record.sourcePath));
                return 1;
            }
        }
        engineMs.push_back(clock.nsecsElapsed() / 1e6);
        settings.outputFolder = dir.filePath(QString("bare%1/").arg(round));
        QDir().mkpath(settings.outputFolder);
        sources.GetSourceInformation();
        ConversionJob bare;
        bare.SetProgressCallback(nullptr, nullptr);
        clock.start();
        for (const VideoItemData& record : sources.items()) {
            bare.m_dStartTime = record.start;
            bare.m_dEndTime = record.end;
            bare.SetSourcePath(QFile::encodeName(record.sourcePath).constData());
            bare.SetOutputPath(QFile::encodeName(record.outputPath).constData());
            copyOutputSettings(settings, bare);
            if (bare.Run() != 2) {
                std::fprintf(stderr, "engine run failed on %s\n", qPrintable(record.sourcePath));
                return 1;
            }
        }
        bareMs.push_back(clock.nsecsElapsed() / 1e6);
        std::printf("round %d: engine in-process, no window %.0f ms (%lld bytes out)\n", round + 1, bareMs.back(),
            static_cast<long long>(FolderBytes(settings.outputFolder)));
        // Each side's bytes from its own folder: the three must write the same outputs.
        std::printf("round %d: batch path %.0f ms (%lld bytes out), velmora-engine %.0f ms (%lld bytes out)\n",
            round + 1, batchMs.back(), static_cast<long long>(FolderBytes(dir.filePath(QString("batch%1").arg(round)))),
            engineMs.back(), static_cast<long long>(FolderBytes(dir.filePath(QString("engine%1").arg(round)))));
    }
    std::vector<double> batchOverBare, batchOverConsole;
    for (size_t i = 0; i < batchMs.size(); ++i) {
        batchOverBare.push_back(batchMs[i] / bareMs[i]);
        batchOverConsole.push_back(batchMs[i] / engineMs[i]);
    }
    auto percent = [](double ratio) { return (ratio - 1.0) * 100.0; };
    std::printf("%d clips of %.1f s, 320x240 -> 176x144 H.263 + AMR-NB, %d rounds\n", kClips, seconds, rounds);
    std::printf("median batch path:     %.0f ms\n", Quantile(batchMs, 0.5));
    std::printf("of which probing the list again: %.0f ms\n", Quantile(probeMs, 0.5));
    std::printf("median velmora-engine: %.0f ms\n", Quantile(engineMs, 0.5));
    std::printf("median engine in-process without window: %.0f ms\n", Quantile(bareMs, 0.5));
    std::printf("spread (middle half of the rounds): batch path %.1f %%, bare engine %.1f %%, velmora-engine "
                "%.1f %%, batch/bare per round %.1f %%\n",
        SpreadPercent(batchMs), SpreadPercent(bareMs), SpreadPercent(engineMs), SpreadPercent(batchOverBare));
    std::printf("batch path against velmora-engine one after another: %+.1f %% (process start-up not paid "
                "in process)\n",
        percent(Quantile(batchOverConsole, 0.5)));
    const auto [low, high] = MedianInterval(batchOverBare);
    std::printf("batch path against the bare engine in this process: %+.1f %% (95 %% interval of the median "
                "%+.1f %% .. %+.1f %%, %.1f points wide; limit +5 %%)\n",
        percent(Quantile(batchOverBare, 0.5)), percent(low), percent(high), (high - low) * 100.0);
    return 0;
}
