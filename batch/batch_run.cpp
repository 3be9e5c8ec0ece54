#include "batch/batch_run.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <cmath>

#include "base/path_text.h"
#include "base/debug_log.h"
#include "batch/output_folder.h"
#include "batch/output_identity.h"
#include "batch/power_off_countdown.h"
#include "batch/progress_text.h"
#include "batch/progress_window.h"
#include "engine/job/conversion_job.h"
#include "engine/job/subtitle_streams.h"
#include "engine/report/progress_record.h"
#include "engine/transcode/staged_output.h"
#include "platform/desktop_notifier.h"
#include "platform/power_off.h"
#include "platform/prompts.h"
#include "platform/shell_open.h"
#include "settings/job_settings.h"
#include "settings/output_settings.h"
#include "sources/hms_time.h"
#include "sources/row_text.h"
#include "sources/source_list.h"
#include "sources/subtitle_pick.h"

namespace velmora {

namespace {

// The engine offers its message pump after every packet, hundreds of times a second. A look at
// the window's events is a system call even when none wait, and a repaint of the progress window
// costs far more than a packet, so the window takes its events, and shows the engine's latest
// figures, every 10 ms: still far quicker than the eye follows, and its Cancel still works far
// within the 100 ms it is given.
constexpr qint64 kPumpIntervalNs = 10'000'000;

// Frames expected over a range, truncated toward zero; 0 when the figures give nothing sensible.
int FrameTotal(double start, double end, double frameRate)
{
    const double frames = std::trunc((end - start) * frameRate);
    if (!(frames > 0))
        return 0;
    return frames >= INT_MAX ? INT_MAX : static_cast<int>(frames);
}

// Source seconds a record converts: its trimmed range, or the whole file when the range is
// empty (the engine then converts everything).
double QueueSeconds(const VideoItemData& record)
{
    const double range = record.end - record.start;
    return range > 0 ? range : record.duration;
}

bool IsSeparator(QChar c) { return IsPathSeparator(c.unicode()); }

}  // namespace

BatchRun::BatchRun(QWidget* mainWindow, SourceList& sources, OutputSettings& settings, ConversionJob& job,
    ProgressWindow& progress, QObject* parent)
    : QObject(parent), mainWindow_(mainWindow), sources_(sources), settings_(settings), job_(job), progress_(progress),
      openFolder_([mainWindow](const QString& folder) {
          // A desktop without a file manager (or xdg-open) opens nothing: the user is told where
          // the files are instead.
          if (OpenLink(QUrl::fromLocalFile(folder).toString()) <= 32)
              prompts().message(mainWindow,
                  tr("The folder could not be opened: nothing on this desktop opens folders. The files are in %1")
                      .arg(QDir::toNativeSeparators(folder)),
                  QMessageBox::Warning);
      }),
      powerOffCountdown_([mainWindow](const QString& summary) {
          PowerOffCountdown countdown(mainWindow);
          countdown.setSummary(summary);
          return countdown.run();
      })
{
    connect(&progress_, &ProgressWindow::stopRequested, this, &BatchRun::StopConvert);
}

BatchRun::~BatchRun() = default;

void BatchRun::StopConvert()
{
    DebugLog(kLogInfo, "Stop conversion in StopConvert");
    running_ = false;
    job_.Stop();
}

void BatchRun::StopRun()
{
    runStopped_ = true;
    if (active_) {
        DebugLog(kLogInfo, "Stop the whole run");
        StopConvert();
    }
}

int BatchRun::ProgressCallback(ProgressRecord* record, void* context)
{
    auto* self = static_cast<BatchRun*>(context);
    if (!self || !record)
        return 0;
    if (record->time_seconds < 1e9)
        self->lastOutputSeconds_ = record->time_seconds;
    self->reportedFrames_ = record->frames_out;
    self->progressShown_ = false;
    return 0;
}

void BatchRun::PumpEvents(void* context)
{
    auto* self = static_cast<BatchRun*>(context);
    if (self->pumpClock_.isValid() && self->pumpClock_.nsecsElapsed() < kPumpIntervalNs)
        return;
    self->pumpClock_.start();
    self->ShowProgress();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void BatchRun::ShowProgress()
{
    if (progressShown_)
        return;
    progressShown_ = true;
    const ProgressLine line = FormatProgressLine(runClock_.elapsed(), reportedFrames_, runFrameTotal_);
    progress_.Update(line.percent, line.text);
    if (settings_.frameRate > 0)
        queue_.Report(currentIndex_, static_cast<double>(reportedFrames_) / settings_.frameRate, queueWallSeconds());
    ShowQueueLine();
}

void BatchRun::ShowQueueLine()
{
    progress_.UpdateQueue(FormatQueueLine(currentIndex_ + 1, queue_.fileCount(), queue_.secondsLeft()));
    if (notifier_ && queue_.totalSeconds() > 0)
        notifier_->setLauncherProgress(queue_.convertedSeconds() / queue_.totalSeconds());
}

bool BatchRun::ProgramInFront() const
{
    if (inFront_)
        return inFront_();
    const QWidget* active = QApplication::activeWindow();
    return active && (active == &progress_ || (mainWindow_ && active == mainWindow_->window()));
}

void BatchRun::NotifyRunEnded(int total, int failed, const QString& folder)
{
    if (!notifier_)
        return;
    const QString summary = failed == 0
        ? (total == 1 ? tr("1 file converted") : tr("%1 files converted").arg(total))
        : (failed == total ? tr("No file could be converted")
                           : tr("%1 of %2 files could not be converted").arg(failed).arg(total));
    notifier_->notifyRunEnded(summary, folder, folder);
}

std::vector<std::optional<BatchRun::FailureReason>> BatchRun::RefusedRecords(
    const std::vector<VideoItemData>& records) const
{
    // Judged on where the files really are (linked folders, "..", names that differ only in
    // case on a file system that ignores case) and before any output is written, so that no
    // file of the run can replace a source or the output of an earlier file of the run. Each
    // name is looked at once, so a list of thousands is judged at once too.
    SameFileJudge judge;
    using Inode = std::pair<unsigned long long, unsigned long long>;
    using Places = std::map<std::string, std::vector<SameFileJudge::FileKey>>;  // by bucket
    std::set<Inode> sourceFiles, writtenFiles;
    Places sourcePlaces, writtenPlaces;
    auto taken = [&judge](const SameFileJudge::FileKey& key, const std::set<Inode>& files, const Places& places) {
        if (key.exists && files.count({key.device, key.inode}))
            return true;
        const auto bucket = places.find(key.bucket());
        return bucket != places.end() &&
            std::any_of(bucket->second.begin(), bucket->second.end(),
                [&](const SameFileJudge::FileKey& other) { return judge.samePlace(key, other); });
    };
    auto note = [](const SameFileJudge::FileKey& key, std::set<Inode>& files, Places& places) {
        if (key.exists)
            files.insert({key.device, key.inode});
        places[key.bucket()].push_back(key);
    };
    // Reading and writing one file at once destroys it; so would replacing a file that is
    // still waiting in the list.
    for (const SourceEntry& entry : sources_.entries())
        note(judge.key(entry.path), sourceFiles, sourcePlaces);
    std::vector<std::optional<FailureReason>> refused(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const SameFileJudge::FileKey key = judge.key(records[i].outputPath);
        if (taken(key, sourceFiles, sourcePlaces)) {
            refused[i] = FailureReason::kOverwritesSource;
            continue;
        }
        // Sources that share a base name ("clip.avi", "clip.mov") map onto one output name;
        // the later one would silently replace what the earlier one produced.
        if (taken(key, writtenFiles, writtenPlaces)) {
            refused[i] = FailureReason::kOutputTaken;
            continue;
        }
        note(key, writtenFiles, writtenPlaces);
    }
    return refused;
}

void BatchRun::OnBtnStartconvert()
{
    if (!active_)
        runStopped_ = false;
    sources_.GetSourceInformation();
    std::vector<VideoItemData> records = sources_.items();
    if (records.empty())
        return;
    if (running_) {
        DebugLog(kLogInfo, "Stop conversion in OnBtnStartconvert");
        StopConvert();
        return;
    }
    QString folder = settings_.outputFolder;
    if (!PrepareOutputFolder(folder, records))
        return;
    // Outputs that exist already: the user says once, for this run, what becomes of them.
    std::vector<std::optional<FailureReason>> refused = RefusedRecords(records);
    if (!AskAboutExistingOutputs(records, refused))
        return;

    if (runStopped_)
        return;  // stopped while the files were probed or the user was asked
    running_ = true;
    active_ = true;
    results_.assign(records.size(), -1);
    retries_.assign(records.size(), 0);
    std::vector<Failure> failures;
    std::vector<double> queueSeconds;
    for (const VideoItemData& record : records)
        queueSeconds.push_back(QueueSeconds(record));
    queue_ = QueueTimeEstimate(std::move(queueSeconds));
    queueClock_.start();
    bool inFront = ProgramInFront();
    int started = 0;  // files the run reached, converted or not
    for (size_t i = 0; i < records.size() && !runStopped_; ++i) {
        ++started;
        currentIndex_ = static_cast<int>(i);
        if (refused[i]) {
            failures.push_back(RefusedFailure(records[i], *refused[i]));
            queue_.FileEnded(currentIndex_, queueWallSeconds());
            continue;
        }
        if (std::optional<Failure> failure = ConvertRecord(i, records[i], inFront))
            failures.push_back(std::move(*failure));
    }

    progress_.Close();
    settings_.fileNumber += static_cast<int>(records.size());
    if (notifier_)
        notifier_->clearLauncherProgress();
    EndRun(failures, static_cast<int>(records.size()), started, folder, inFront);
    running_ = false;
    active_ = false;
    emit runFinished();
}

bool BatchRun::PrepareOutputFolder(QString& folder, std::vector<VideoItemData>& records)
{
    if (folder.isEmpty()) {
        prompts().message(mainWindow_, tr("Please select a temp folder!"), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    if (!IsSeparator(folder.back())) {
        folder += QLatin1Char('/');
        settings_.outputFolder = folder;
    }
    // Every output file lies inside the folder, whatever its text was when the records were built.
    for (VideoItemData& record : records)
        record.outputPath = OutputPathFor(record.sourcePath, settings_);

    CreateFolderPath(folder);
    if (CheckFolder(folder) != 2) {
        prompts().message(
            mainWindow_, tr("%1 is not a valid folder!").arg(folder), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    if (closePreview_)
        closePreview_();
    FileSystemType(folder);
    DebugLog(kLogInfo, "tmp folder = %s", qUtf8Printable(folder));
    if (isEnoughFreeSpace(folder, requiredSpaceMb_, mainWindow_) == 0)
        return false;
    return true;
}

BatchRun::Failure BatchRun::RefusedFailure(const VideoItemData& record, FailureReason reason) const
{
    switch (reason) {
    case FailureReason::kOverwritesSource:
        DebugLog(kLogWarn, "Output %s would overwrite a source file; not converted", qUtf8Printable(record.outputPath));
        return {record.sourcePath, reason, QString()};
    case FailureReason::kSkipped:
        DebugLog(kLogInfo, "Output %s exists; skipped as asked", qUtf8Printable(record.outputPath));
        return {record.sourcePath, reason, tr("its output file exists; skipped as you asked")};
    default:
        DebugLog(
            kLogWarn, "Output %s is already written by this run; not converted", qUtf8Printable(record.outputPath));
        return {record.sourcePath, reason, QString()};
    }
}

QString BatchRun::ChooseSubtitles(const VideoItemData& record)
{
    const SubtitlePick pick = pickSubtitles(settings_, record);
    job_.m_strBurnSubtitles.clear();
    if (pick.argument.isEmpty()) {
        if (pick.whyNone.isEmpty())
            return QString();
        DebugLog(
            kLogWarn, "%s: no subtitles drawn, %s", qUtf8Printable(record.sourcePath), qUtf8Printable(pick.whyNone));
        return tr("Subtitles not drawn: %1").arg(pick.whyNone);
    }
    // A file that cannot be read or a stream that cannot be drawn leaves a clean run without them.
    const std::string argument = QFile::encodeName(pick.argument).toStdString();
    const std::string whyNot = SubtitlesNotDrawable(argument, QFile::encodeName(record.sourcePath).toStdString());
    if (!whyNot.empty()) {
        DebugLog(kLogWarn, "%s: no subtitles drawn, %s", qUtf8Printable(record.sourcePath), whyNot.c_str());
        return tr("Subtitles not drawn: %1").arg(QString::fromStdString(whyNot));
    }
    job_.m_strBurnSubtitles = argument;
    return QString();
}

std::optional<BatchRun::Failure> BatchRun::ConvertRecord(size_t index, const VideoItemData& record, bool& inFront)
{
    job_.m_dStartTime = record.start;
    job_.m_dEndTime = record.end;
    job_.m_dSourceDuration = record.duration;
    job_.SetSourcePath(QFile::encodeName(record.sourcePath).constData());
    job_.SetOutputPath(QFile::encodeName(record.outputPath).constData());
    copyOutputSettings(settings_, job_);
    job_.m_nSizeLimitKb = settings_.sizeLimitKb;
    const QString subtitleNote = ChooseSubtitles(record);

    // With a size limit every file is planned first; one that cannot fit is not converted.
    SizePlan plan;
    const bool planned = settings_.sizeLimitKb > 0;
    if (planned) {
        plan = job_.PlanSizeLimit();
        const QString limit = QString::fromStdString(LimitText(plan.limitBytes));
        if (!plan.fits) {
            const QString smallest = QString::fromStdString(LimitText(plan.smallestLimitBytes));
            DebugLog(kLogWarn, "%s cannot fit %s; the smallest limit it could meet is %s",
                qUtf8Printable(record.sourcePath), qUtf8Printable(limit), qUtf8Printable(smallest));
            results_[index] = -1;
            return Failure{record.sourcePath, FailureReason::kCannotFitLimit,
                tr("too long for %1 even at the smallest size, frame rate and "
                   "sound; the smallest limit it could meet is %2")
                    .arg(limit, smallest)};
        }
        DebugLog(kLogInfo, "%s: %s", qUtf8Printable(record.sourcePath), DescribeSizePlan(plan).c_str());
    }
    runFrameTotal_ = FrameTotal(record.start, record.end, planned ? plan.frameRate : settings_.frameRate);

    progress_.Show(tr("Converting %1").arg(record.sourcePath), ProgressWindow::kStopMode);
    ShowQueueLine();
    runClock_.start();
    job_.SetProgressCallback(&BatchRun::ProgressCallback, this);
    pumpClock_.invalidate();
    progressShown_ = true;
    job_.SetMessagePump(&BatchRun::PumpEvents, this);
    emit fileStarted(static_cast<int>(index), record.sourcePath);
    // A stopped file's part never replaces an earlier output: the engine puts it beside.
    const bool earlierOutput = QFileInfo::exists(record.outputPath);
    sources_.SetRowNote(static_cast<int>(index), subtitleNote);
    lastOutputSeconds_ = 0;
    SizeLimitOutcome outcome;
    const int result = planned ? job_.RunWithinSizeLimit(plan, &outcome) : job_.Run();
    job_.SetMessagePump(nullptr, nullptr);
    ShowProgress();  // the engine's last report, which no pump may have followed
    queue_.FileEnded(currentIndex_, queueWallSeconds());
    // Asked while the progress window is up, while the program still holds the focus it had.
    inFront = ProgramInFront();
    retries_[index] = outcome.retries;
    if (planned)
        DebugLog(kLogWarn, "%s: %lld bytes at %d kbps video after %d retries", qUtf8Printable(record.sourcePath),
            static_cast<long long>(outcome.bytes), outcome.videoKbps, outcome.retries);

    sources_.SetRowLoudness(static_cast<int>(index), job_.LastLoudness());
    results_[index] = outcome.overLimit ? 0 : result;
    emit fileFinished(static_cast<int>(index), results_[index]);
    if (outcome.overLimit) {
        // The file was removed: nothing over the limit is left behind.
        DebugLog(kLogWarn, "%s stays over the size limit; not kept", qUtf8Printable(record.sourcePath));
        return Failure{record.sourcePath, FailureReason::kOverLimit,
            tr("still over %1 after %2 tries at lower rates; no file kept")
                .arg(QString::fromStdString(LimitText(plan.limitBytes)))
                .arg(outcome.retries + 1)};
    } else if (result == 0) {
        DebugLog(kLogWarn, "Conversion of %s failed", qUtf8Printable(record.sourcePath));
        return Failure{record.sourcePath, FailureReason::kConversionFailed, QString()};
    } else if (result == 2 && EndedEarly(record.end - record.start, lastOutputSeconds_)) {
        // Kept, but not a success: a source damaged on disk or cut short while it was read.
        const QString detail = tr("ended at %1 of %2: the source looks damaged")
                                   .arg(FormatHms(static_cast<int>(lastOutputSeconds_)),
                                       FormatHms(static_cast<int>(std::lround(record.end - record.start))));
        DebugLog(kLogWarn, "%s %s", qUtf8Printable(record.sourcePath), qUtf8Printable(detail));
        sources_.SetRowNote(
            static_cast<int>(index), subtitleNote.isEmpty() ? detail : detail + QStringLiteral("; ") + subtitleNote);
        return Failure{record.sourcePath, FailureReason::kEndedEarly, detail};
    } else if (result == 1) {
        const QString detail = StoppedDetail(record.outputPath, earlierOutput);
        DebugLog(kLogInfo, "Conversion of %s %s", qUtf8Printable(record.sourcePath), qUtf8Printable(detail));
        return Failure{record.sourcePath, FailureReason::kStopped, detail};
    }
    return std::nullopt;
}

void BatchRun::EndRun(const std::vector<Failure>& failures, int total, int started, const QString& folder, bool inFront)
{
    const int stopped = static_cast<int>(std::count_if(
        failures.begin(), failures.end(), [](const Failure& f) { return f.reason == FailureReason::kStopped; }));
    const int endedEarly = static_cast<int>(std::count_if(
        failures.begin(), failures.end(), [](const Failure& f) { return f.reason == FailureReason::kEndedEarly; }));
    const int skipped = static_cast<int>(std::count_if(
        failures.begin(), failures.end(), [](const Failure& f) { return f.reason == FailureReason::kSkipped; }));
    const int failed = static_cast<int>(failures.size()) - stopped - endedEarly - skipped;
    DebugLog(failed > 0 ? kLogWarn : kLogInfo,
        "Run %s: %d converted, %d ended early (source damaged?), %d stopped by the user, %d skipped, %d failed, %d "
        "not started",
        runStopped_ ? "stopped" : "ended", started - static_cast<int>(failures.size()), endedEarly, stopped, skipped,
        failed, total - started);
    if (runStopped_) {
        // The program is closing: no shut-down of the computer, no notification and no box that
        // waits for a person who may be gone.
    } else {
        if (!inFront)
            NotifyRunEnded(total, static_cast<int>(failures.size()), folder);
        // A count down the user can cancel comes first: the switch may have been ticked long ago.
        if (settings_.shutDown) {
            QString why;
            const QString summary = failures.empty() ? tr("Mission accomplished!") : FailureSummary(failures, total);
            if (!powerOffCountdown_(summary)) {
                DebugLog(kLogInfo, "Switching the computer off was cancelled");
            } else if (!powerOff().requestShutdown(&why)) {
                DebugLog(kLogWarn, "The computer was not switched off: %s", qUtf8Printable(why));
                prompts().message(
                    mainWindow_, tr("The computer was not switched off: %1.").arg(why), QMessageBox::Warning);
            }
        }
        if (failures.empty()) {
            if (prompts().messageOffering(
                    mainWindow_, tr("Mission accomplished!"), QMessageBox::Information, tr("Open Folder")))
                openFolder_(folder);
        } else {
            ReportFailures(failures, total, folder);
        }
    }
}

bool BatchRun::AskAboutExistingOutputs(
    std::vector<VideoItemData>& records, std::vector<std::optional<FailureReason>>& refused) const
{
    std::vector<size_t> existing;
    for (size_t i = 0; i < records.size(); ++i)
        if (!refused[i] && QFileInfo::exists(records[i].outputPath))
            existing.push_back(i);
    if (existing.empty())
        return true;
    constexpr size_t kListed = 15;
    QString text = existing.size() == 1 ? tr("This output file exists already:\n\n")
                                        : tr("These %1 output files exist already:\n\n").arg(existing.size());
    for (size_t k = 0; k < existing.size() && k < kListed; ++k)
        text += records[existing[k]].outputPath + QLatin1Char('\n');
    if (existing.size() > kListed)
        text += tr("... and %1 more\n").arg(existing.size() - kListed);
    text += tr("\nReplace them, keep both (the new files get a numbered name), or skip those files?");
    const int answer =
        prompts().choose(mainWindow_, text, QMessageBox::Question, {tr("Replace"), tr("Keep both"), tr("Skip")});
    if (answer < 0)
        return false;  // closed without an answer: nothing is converted
    if (answer == 0)
        return true;
    QSet<QString> taken;
    for (const VideoItemData& record : records)
        taken.insert(record.outputPath);
    for (size_t i : existing) {
        if (answer == 2) {
            refused[i] = FailureReason::kSkipped;
            continue;
        }
        // "clip.3gp" -> "clip (2).3gp", the first number that names no file and no output of the run.
        const QFileInfo output(records[i].outputPath);
        const QString suffix = output.suffix().isEmpty() ? QString() : QLatin1Char('.') + output.suffix();
        QString numbered;
        for (int n = 2;; ++n) {
            numbered =
                output.dir().filePath(QStringLiteral("%1 (%2)%3").arg(output.completeBaseName()).arg(n).arg(suffix));
            if (!QFileInfo::exists(numbered) && !taken.contains(numbered))
                break;
        }
        taken.insert(numbered);
        records[i].outputPath = numbered;
    }
    return true;
}

bool BatchRun::EndedEarly(double expectedSeconds, double reachedSeconds)
{
    // A second, or a twentieth of a long file, for what the codecs' frame sizes and a source's
    // own ragged ends take off.
    return expectedSeconds > 0 && reachedSeconds < expectedSeconds - std::max(1.0, 0.05 * expectedSeconds);
}

QString BatchRun::StoppedDetail(const QString& outputPath, bool earlierOutput)
{
    if (!earlierOutput)
        return tr("stopped by you; %1 holds only the part converted").arg(outputPath);
    const QString part =
        QFile::decodeName(QByteArray::fromStdString(StoppedOutputPath(QFile::encodeName(outputPath).toStdString())));
    return tr("stopped by you; the earlier %1 is kept, the part converted is in %2").arg(outputPath, part);
}

void BatchRun::ReportFailures(const std::vector<Failure>& failures, int total, const QString& folder)
{
    const QString text = FailureSummary(failures, total);
    const int count = static_cast<int>(failures.size());
    const bool someConverted = std::any_of(failures.begin(), failures.end(), [](const Failure& f) {
        return f.reason == FailureReason::kStopped || f.reason == FailureReason::kEndedEarly ||
            f.reason == FailureReason::kSkipped;
    });
    if (count == total && !someConverted) {
        prompts().message(mainWindow_, text, QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    // Some files did convert: their folder is one click away.
    if (prompts().messageOffering(mainWindow_, text, QMessageBox::Warning, tr("Open Folder")))
        openFolder_(folder);
}

QString BatchRun::FailureSummary(const std::vector<Failure>& failures, int total) const
{
    const int count = static_cast<int>(failures.size());
    const int stopped = static_cast<int>(std::count_if(
        failures.begin(), failures.end(), [](const Failure& f) { return f.reason == FailureReason::kStopped; }));
    const int endedEarly = static_cast<int>(std::count_if(
        failures.begin(), failures.end(), [](const Failure& f) { return f.reason == FailureReason::kEndedEarly; }));
    const int skipped = static_cast<int>(std::count_if(
        failures.begin(), failures.end(), [](const Failure& f) { return f.reason == FailureReason::kSkipped; }));
    QString text;
    if (stopped == 0 && endedEarly == 0 && skipped == 0) {
        text = count == total ? tr("No file could be converted:\n")
                              : tr("%1 of %2 files could not be converted:\n").arg(count).arg(total);
    } else {
        text = tr("%1 of %2 files converted").arg(total - count).arg(total);
        if (endedEarly > 0)
            text += tr("; %1 ended early").arg(endedEarly);
        if (stopped > 0)
            text += tr("; %1 stopped by you").arg(stopped);
        if (skipped > 0)
            text += tr("; %1 skipped").arg(skipped);
        if (count > stopped + endedEarly + skipped)
            text += tr(", %1 could not be converted").arg(count - stopped - endedEarly - skipped);
        text += QStringLiteral(":\n");
    }
    for (const Failure& failure : failures) {
        text += QLatin1Char('\n') + failure.path;
        if (failure.reason == FailureReason::kOverwritesSource)
            text += tr(" (its output file would overwrite a source file)");
        else if (failure.reason == FailureReason::kOutputTaken)
            text += tr(" (another file of this run has the same output file)");
        else if (!failure.detail.isEmpty())
            text += QStringLiteral(" (") + failure.detail + QLatin1Char(')');
    }
    return text;
}

}  // namespace velmora
