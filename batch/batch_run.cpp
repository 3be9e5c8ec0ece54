/*
 * Converts the source list as one run driven from the window's thread, with a RunningFile working
 * for each file in progress. OnBtnStartconvert prepares the output folder and marks the records
 * that may not be written, then alternates between starting files while FilesAtOnce has room,
 * waiting in a nested event loop and collecting those that ended. A Slot ties a running file to
 * its job and is reused once FinishSlot has emptied it. Stop requests set flags and ask running
 * files to stop; the loop acts on them and gathers the failures, which EndRun reports.
 */
#include "batch/batch_run.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <QDir>
#include <QTimer>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <cmath>

#include "base/path_text.h"
#include "base/debug_log.h"
#include "base/usable_cpus.h"
#include "batch/files_at_once.h"
#include "batch/output_folder.h"
#include "batch/output_identity.h"
#include "batch/power_off_countdown.h"
#include "batch/progress_text.h"
#include "batch/progress_window.h"
#include "batch/running_file.h"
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

// How often the window shows the engines' figures while files convert: far quicker than the eye
// follows, and rare enough that the window's thread stays idle between.
constexpr int kShowIntervalMs = 40;

// Frames expected over a range, truncated toward zero; 0 when the figures give nothing sensible.
int FrameTotal(double start, double end, double frameRate)
{
    // 10.5 seconds at 29.97 frames a second are 314.685 frames and give 314. The test below is
    // written as !(frames > 0) so that NaN, which fails every comparison, also ends as 0, and the
    // INT_MAX check keeps the cast within range.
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
          // True lets the shutdown go ahead; EndRun takes false as a cancelled countdown.
          PowerOffCountdown countdown(mainWindow);
          countdown.setSummary(summary);
          return countdown.run();
      })
{
    // The three signals differ in reach: the first stops the file in slot 0, the second the file
    // in a given slot, the third every running file and those still waiting.
    connect(&progress_, &ProgressWindow::stopRequested, this, &BatchRun::StopConvert);
    connect(&progress_, &ProgressWindow::fileStopRequested, this, &BatchRun::StopFile);
    connect(&progress_, &ProgressWindow::stopAllRequested, this, &BatchRun::StopAll);
}

// The place of one converting file. Slots are held through unique_ptr, so a Slot& stays valid
// while slots_ grows, and what StartRecord stores here remains until the next file takes the slot,
// so FinishSlot can still read the record after it has dropped the RunningFile.
struct BatchRun::Slot {
    int number = 0;
    ConversionJob* job = nullptr;          // job_ for slot 0, ownJob for the others
    std::unique_ptr<ConversionJob> ownJob;
    // Declared after ownJob on purpose to be destroyed before it: members go in reverse order, and
    // the converting thread works on that job until it has been joined. This pointer is also the
    // only mark of a busy slot.
    std::unique_ptr<RunningFile> file;  // null while the slot is free
    size_t index = 0;                   // the record converting here
    VideoItemData record;
    ConversionShare share;
    // True when a size limit was set and plan holds the outcome of PlanSizeLimit; otherwise plan
    // keeps its default values and must not be used.
    bool planned = false;
    SizePlan plan;
    QString subtitleNote;
    bool earlierOutput = false;  // an output was there before: a stopped part goes beside it
    QElapsedTimer clock;         // since the file's engine run began
    // Taken from the plan's frame rate when there is a plan, and 0 when the record has no usable
    // range.
    int frameTotal = 0;          // frames the file is expected to give
};

BatchRun::~BatchRun()
{
    // A program that ends mid-run (it never should: the run keeps its own events) still lets
    // every converting thread finish before its job goes.
    StopEveryRunningFile();
    slots_.clear();
}

// Only asks and returns at once. Each file still has to end by itself and be collected by
// FinishSlot, or be joined when its slot is destroyed.
void BatchRun::StopEveryRunningFile()
{
    for (const std::unique_ptr<Slot>& slot : slots_)
        if (slot->file)
            slot->file->RequestStop();
}

// Ends the current file, not the run: the loop in OnBtnStartconvert looks at stopAll_ and
// runStopped_, not at running_, so it goes on with the next record.
void BatchRun::StopConvert()
{
    DebugLog(kLogInfo, "Stop conversion in StopConvert");
    running_ = false;
    if (!slots_.empty() && slots_[0]->file)
        slots_[0]->file->RequestStop();
    else if (BusySlots() == 0)
        job_.Stop();  // between files, as before: the next run starts afresh
}

// Slot 0 goes through StopConvert, as does a negative number. For the others the bounds and the
// file are checked first, because the request may come for a slot that has just been emptied.
void BatchRun::StopFile(int slot)
{
    if (slot <= 0) {
        StopConvert();
        return;
    }
    if (slot < static_cast<int>(slots_.size()) && slots_[static_cast<size_t>(slot)]->file) {
        DebugLog(kLogInfo, "Stop the conversion of %s",
            qUtf8Printable(slots_[static_cast<size_t>(slot)]->record.sourcePath));
        slots_[static_cast<size_t>(slot)]->file->RequestStop();
    }
}

// Lets the run finish in the ordinary way, with its report: running files are asked to stop, and
// the records still waiting are listed as not started. Outside a run it does nothing, since there
// would be no loop to act on the flag.
void BatchRun::StopAll()
{
    if (!active_)
        return;
    DebugLog(kLogInfo, "Stop every file of the run");
    stopAll_ = true;
    running_ = false;
    StopEveryRunningFile();
}

// Ends the run without any report, unlike StopAll: EndRun shows no box and sends no notification
// when runStopped_ is set. The flag is set even when no run is active, because OnBtnStartconvert
// may still be probing files or asking a question, and it checks the flag once that is over.
void BatchRun::StopRun()
{
    runStopped_ = true;
    if (active_) {
        DebugLog(kLogInfo, "Stop the whole run");
        running_ = false;
        StopEveryRunningFile();
    }
}

// A file that has ended still counts as busy until FinishSlot resets its pointer, so the main loop
// cannot leave with a result uncollected.
int BatchRun::BusySlots() const
{
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const std::unique_ptr<Slot>& slot) { return slot->file != nullptr; }));
}

// Reuses the first empty slot and adds one only when all are taken, so the number of slots follows
// the largest number of files that ran together. The slot returned is not reserved: it stays free
// until StartRecord gives it a file, and a second call before that would return the same one.
BatchRun::Slot& BatchRun::FreeSlot()
{
    for (const std::unique_ptr<Slot>& slot : slots_)
        if (!slot->file)
            return *slot;
    auto slot = std::make_unique<Slot>();
    slot->number = static_cast<int>(slots_.size());
    // Slot 0 works on the job handed to the constructor, so a run of one file at a time uses no
    // other job; further slots own theirs.
    if (slot->number == 0) {
        slot->job = &job_;
    } else {
        slot->ownJob = std::make_unique<ConversionJob>();
        slot->job = slot->ownJob.get();
    }
    slots_.push_back(std::move(slot));
    return *slots_.back();
}

// Called by the timer in WaitForAnEnd and once more by FinishSlot, which must do so before it
// drops the file, as empty slots are passed over here.
void BatchRun::ShowProgress()
{
    for (const std::unique_ptr<Slot>& slot : slots_) {
        if (!slot->file)
            continue;
        const int64_t frames = slot->file->framesOut();
        const ProgressLine line = FormatProgressLine(slot->clock.elapsed(), frames, slot->frameTotal);
        progress_.UpdateFile(slot->number, line.percent, line.text);
        if (settings_.frameRate > 0)
            queue_.Report(static_cast<int>(slot->index), static_cast<double>(frames) / settings_.frameRate,
                queueWallSeconds());
    }
    ShowQueueLine();
}

// Goes by the slots busy at this moment: one is named by its path, several are counted. With none
// busy the old caption stays, which avoids an empty one between two files.
void BatchRun::ShowCaption()
{
    const int busy = BusySlots();
    if (busy == 1) {
        for (const std::unique_ptr<Slot>& slot : slots_)
            if (slot->file)
                progress_.SetCaption(tr("Converting %1").arg(slot->record.sourcePath));
    } else if (busy > 1) {
        progress_.SetCaption(tr("Converting %1 files").arg(busy));
    }
}

// latestStarted_ is a zero-based index, hence the + 1 for the reader. The launcher gets a fraction
// of the total seconds, so a queue whose length is unknown (0 seconds) is left out rather than
// divided by zero.
void BatchRun::ShowQueueLine()
{
    progress_.UpdateQueue(FormatQueueLine(latestStarted_ + 1, queue_.fileCount(), queue_.secondsLeft()));
    if (notifier_ && queue_.totalSeconds() > 0)
        notifier_->setLauncherProgress(queue_.convertedSeconds() / queue_.totalSeconds());
}

// A function in inFront_ takes the place of the real test. Otherwise Qt's active window must be
// the progress window or the top-level window that holds mainWindow_; Qt gives null while another
// program has the focus, which counts as not in front.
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

// Gives one entry per record, in the same order: empty when the record may be converted, otherwise
// the reason it may not. It only judges; the main loop turns the reasons into failures when it
// reaches the records.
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
    // Sources and accepted outputs are kept apart because a clash with each has its own reason.
    // All sources are entered before the first output is judged, so an output cannot hit a source
    // further down the list either.
    std::set<Inode> sourceFiles, writtenFiles;
    Places sourcePlaces, writtenPlaces;
    // An existing file is recognised by device and inode, so two names of one file match. Failing
    // that, the keys in the same bucket are compared by samePlace, which also covers outputs that
    // do not exist yet; the bucket keeps each search short instead of comparing every pair.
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
        // Only accepted outputs are noted. A refused record writes nothing, so its name must not
        // block a later one.
        note(key, writtenFiles, writtenPlaces);
    }
    return refused;
}

// Does the whole run in one call and returns when it is over; the windows stay alive meanwhile
// because WaitForAnEnd runs an event loop. Slots such as StopAll, and this method itself, can
// therefore be entered while an outer call is still in progress. A press while running_ is set
// acts as a stop.
void BatchRun::OnBtnStartconvert()
{
    // An old StopRun request is forgotten only when no run is active, so that a press during a run
    // cannot undo a request the loop has yet to see.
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
    // The two flags part ways on a stop: running_ falls as soon as one is asked for, while active_
    // holds until the run has been reported.
    running_ = true;
    active_ = true;
    stopAll_ = false;
    lastFilesAtOnce_ = 0;
    latestStarted_ = 0;
    // -1 stands for a record without a result and stays for one that was refused or never
    // launched. FinishSlot later stores 0 for a failure or a file over the limit and 1 for a
    // stopped one.
    results_.assign(records.size(), -1);
    retries_.assign(records.size(), 0);
    std::vector<Failure> failures;
    std::vector<double> queueSeconds;
    for (const VideoItemData& record : records)
        queueSeconds.push_back(QueueSeconds(record));
    queue_ = QueueTimeEstimate(std::move(queueSeconds));
    queueClock_.start();
    // The value to report with if no file gets as far as FinishSlot, which otherwise renews it
    // after each file.
    bool inFront = ProgramInFront();
    // A positive cpus_ replaces the measured count, and the same figure feeds both the scheduler
    // and each file's share.
    const int cpus = cpus_ > 0 ? cpus_ : UsableCpus();
    FilesAtOnce sharing(cpus, BatchMemoryBudget());
    progress_.SetStopAllOffered(records.size() > 1);
    int started = 0;  // files the run reached, converted or not
    size_t next = 0;
    // Each round fills the free room, waits until at least one file has ended and collects the
    // ended ones, whose share may let the next files in. The loop is left when nothing is busy
    // after the filling step, so MayStart has to admit a file while none is running; otherwise the
    // remaining records would be left over.
    for (;;) {
        // Files start in list order while the CPUs and memory have room for the next.
        while (next < records.size() && !runStopped_ && !stopAll_) {
            const VideoItemData& record = records[next];
            if (refused[next]) {
                ++started;
                failures.push_back(RefusedFailure(record, *refused[next]));
                // RefusedFailure does not know the position and returns index 0; the true one is
                // needed for the sort after the loop.
                failures.back().index = next;
                queue_.FileEnded(static_cast<int>(next), queueWallSeconds());
                ++next;
                continue;
            }
            const ConversionShare share = ShareOf(record.width, record.height, cpus);
            // Leaves the filling loop instead of trying the next record: a large file waits for
            // its room and is not overtaken by smaller ones behind it. mostFilesAtOnce_ sets a
            // further cap, with 0 for none.
            if (!sharing.MayStart(share) || (mostFilesAtOnce_ > 0 && sharing.running() >= mostFilesAtOnce_))
                break;
            ++started;
            // Set before StartRecord, which already shows the queue line built from it.
            latestStarted_ = static_cast<int>(next);
            // A failure here means the file was never launched, so its share is not booked with
            // sharing and no slot has to be collected; only the queue estimate must hear that it
            // is done.
            if (std::optional<Failure> failure = StartRecord(next, record, share)) {
                failures.push_back(std::move(*failure));
                queue_.FileEnded(static_cast<int>(next), queueWallSeconds());
            } else {
                sharing.Started(share);
                lastFilesAtOnce_ = std::max(lastFilesAtOnce_, sharing.running());
            }
            ++next;
        }
        if (BusySlots() == 0)
            break;
        WaitForAnEnd();
        // Several files may have ended during one wait, so every slot is looked at. Files that
        // have not ended keep their slots for the next round.
        for (const std::unique_ptr<Slot>& slot : slots_) {
            if (!slot->file || !slot->file->ended())
                continue;
            // Gives back the share stored in the slot, the very one that was booked at the start,
            // so that the figures in sharing balance.
            sharing.Ended(slot->share);
            if (std::optional<Failure> failure = FinishSlot(*slot, inFront))
                failures.push_back(std::move(*failure));
        }
    }
    // What "Stop all" kept from starting.
    for (size_t i = next; i < records.size() && stopAll_ && !runStopped_; ++i) {
        if (refused[i]) {
            failures.push_back(RefusedFailure(records[i], *refused[i]));
        } else {
            DebugLog(kLogInfo, "%s not started: the run was stopped", qUtf8Printable(records[i].sourcePath));
            failures.push_back(Failure{i, records[i].sourcePath, FailureReason::kNotStarted,
                tr("not started: you stopped the run")});
        }
        failures.back().index = i;
    }
    // Failures arrive in the order things happened: with two files side by side, record 3 may fail
    // before record 2. Sorting by index brings the report back to list order.
    std::stable_sort(
        failures.begin(), failures.end(), [](const Failure& a, const Failure& b) { return a.index < b.index; });

    progress_.Close();
    settings_.fileNumber += static_cast<int>(records.size());
    if (notifier_)
        notifier_->clearLauncherProgress();
    EndRun(failures, static_cast<int>(records.size()), started, folder, inFront);
    // Cleared only after EndRun, so its boxes still belong to the run: a StopRun made while one is
    // open finds active_ set.
    running_ = false;
    active_ = false;
    // Sent last, when both flags are down, so that a receiver finds the run finished and may start
    // another.
    emit runFinished();
}

// Returns once at least one slot holds an ended file. The caller must have a busy slot, as nothing
// else would end the wait; meanwhile the timer keeps the progress display moving.
void BatchRun::WaitForAnEnd()
{
    auto anyEnded = [this] {
        return std::any_of(slots_.begin(), slots_.end(),
            [](const std::unique_ptr<Slot>& slot) { return slot->file && slot->file->ended(); });
    };
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(kShowIntervalMs);
    connect(&tick, &QTimer::timeout, this, &BatchRun::ShowProgress);
    tick.start();
    waiting_ = &loop;
    // News of an end that was handled while waiting_ was null has been dropped, so the slots are
    // checked before the loop is entered. An end after this check is still noticed: its news is
    // queued to this thread and is delivered inside exec(), where waiting_ is set.
    if (!anyEnded())
        loop.exec();
    waiting_ = nullptr;
}

// Both arguments are changed: folder gains its closing separator and the records get new output
// paths. On false the run does not begin.
bool BatchRun::PrepareOutputFolder(QString& folder, std::vector<VideoItemData>& records)
{
    if (folder.isEmpty()) {
        prompts().message(mainWindow_, tr("Please select a temp folder!"), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    if (!IsSeparator(folder.back())) {
        folder += QLatin1Char('/');
        // Stored before the paths are rebuilt below, because OutputPathFor takes the folder from
        // settings_, not from the local text.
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
    // An answer of 0 calls the run off; any other lets it go on.
    if (isEnoughFreeSpace(folder, requiredSpaceMb_, mainWindow_) == 0)
        return false;
    return true;
}

// The detail stays empty for the two name clashes, since FailureSummary has fixed wording for
// them. The index is always 0 here and must be filled in by the caller.
BatchRun::Failure BatchRun::RefusedFailure(const VideoItemData& record, FailureReason reason) const
{
    switch (reason) {
    case FailureReason::kOverwritesSource:
        DebugLog(kLogWarn, "Output %s would overwrite a source file; not converted", qUtf8Printable(record.outputPath));
        return {0, record.sourcePath, reason, QString()};
    case FailureReason::kSkipped:
        DebugLog(kLogInfo, "Output %s exists; skipped as asked", qUtf8Printable(record.outputPath));
        return {0, record.sourcePath, reason, tr("its output file exists; skipped as you asked")};
    default:
        DebugLog(
            kLogWarn, "Output %s is already written by this run; not converted", qUtf8Printable(record.outputPath));
        return {0, record.sourcePath, reason, QString()};
    }
}

// Sets the job's subtitle argument and returns a note for the row. The note is empty both when
// subtitles will be drawn and when none were wanted; a text means they were wanted but the file
// converts without them, which is not a failure.
QString BatchRun::ChooseSubtitles(const VideoItemData& record, ConversionJob& job)
{
    const SubtitlePick pick = pickSubtitles(settings_, record);
    // Slots reuse their jobs, so the previous file's choice would otherwise be drawn into this one
    // on the paths that return early.
    job.m_strBurnSubtitles.clear();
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
    job.m_strBurnSubtitles = argument;
    return QString();
}

// Sets up a free slot and starts converting in it. An empty result means the file is running and
// FinishSlot must collect it later; a Failure means nothing was launched and the slot is still
// free.
std::optional<BatchRun::Failure> BatchRun::StartRecord(
    size_t index, const VideoItemData& record, const ConversionShare& share)
{
    Slot& slot = FreeSlot();
    ConversionJob& job = *slot.job;
    job.m_dStartTime = record.start;
    job.m_dEndTime = record.end;
    job.m_dSourceDuration = record.duration;
    job.SetSourcePath(QFile::encodeName(record.sourcePath).constData());
    job.SetOutputPath(QFile::encodeName(record.outputPath).constData());
    copyOutputSettings(settings_, job);
    job.m_nSizeLimitKb = settings_.sizeLimitKb;
    job.SetCpus(share.cpus);
    const QString subtitleNote = ChooseSubtitles(record, job);

    // With a size limit every file is planned first; one that cannot fit is not converted.
    SizePlan plan;
    const bool planned = settings_.sizeLimitKb > 0;
    if (planned) {
        // The plan takes no arguments and works from the job itself, so source, range, settings
        // and CPU share are all set before this call.
        plan = job.PlanSizeLimit();
        const QString limit = QString::fromStdString(LimitText(plan.limitBytes));
        if (!plan.fits) {
            const QString smallest = QString::fromStdString(LimitText(plan.smallestLimitBytes));
            DebugLog(kLogWarn, "%s cannot fit %s; the smallest limit it could meet is %s",
                qUtf8Printable(record.sourcePath), qUtf8Printable(limit), qUtf8Printable(smallest));
            results_[index] = -1;
            return Failure{index, record.sourcePath, FailureReason::kCannotFitLimit,
                tr("too long for %1 even at the smallest size, frame rate and "
                   "sound; the smallest limit it could meet is %2")
                    .arg(limit, smallest)};
        }
        DebugLog(kLogInfo, "%s: %s", qUtf8Printable(record.sourcePath), DescribeSizePlan(plan).c_str());
    }
    // Filled in only once the file is sure to start; a record that cannot fit its limit returns
    // above and leaves the slot's fields alone.
    slot.index = index;
    slot.share = share;
    slot.record = record;
    slot.planned = planned;
    slot.plan = plan;
    slot.subtitleNote = subtitleNote;
    slot.frameTotal = FrameTotal(record.start, record.end, planned ? plan.frameRate : settings_.frameRate);

    // This slot has no file yet and is not counted, hence the + 1 in the caption: with two files
    // running, the third start shows 3.
    const int busy = BusySlots();
    const QString caption =
        busy == 0 ? tr("Converting %1").arg(record.sourcePath) : tr("Converting %1 files").arg(busy + 1);
    if (progress_.isVisible())
        progress_.SetCaption(caption);
    else
        progress_.Show(caption, ProgressWindow::kStopMode);
    progress_.StartFile(slot.number, record.sourcePath);
    emit fileStarted(static_cast<int>(index), record.sourcePath);
    // A stopped file's part never replaces an earlier output: the engine puts it beside.
    slot.earlierOutput = QFileInfo::exists(record.outputPath);
    sources_.SetRowNote(static_cast<int>(index), subtitleNote);
    slot.clock.start();
    // The converting thread uses the job from here on, so every setting has to be made above this
    // line. Its end callback touches no member directly but posts a queued call, which keeps
    // waiting_ to the window's thread and needs no lock.
    slot.file = std::make_unique<RunningFile>(job, planned ? std::optional<SizePlan>(plan) : std::nullopt, [this] {
        // On the converting thread: only the news crosses to the window's.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (waiting_)
                    waiting_->quit();
            },
            Qt::QueuedConnection);
    },
        packetHook_ ? std::function<void(int64_t)>([hook = packetHook_, index](
                                                       int64_t packets) { hook(static_cast<int>(index), packets); })
                    : nullptr);
    // Comes after the file is in its slot and uses latestStarted_, which the caller has already
    // moved to this record.
    ShowQueueLine();
    // A stop asked for while the files were being started reaches this one too.
    if (runStopped_ || stopAll_)
        slot.file->RequestStop();
    return std::nullopt;
}

// Collects an ended file, empties its slot and returns a Failure unless the conversion went
// through in full. It must be called only for a slot whose file has ended, since dropping the
// RunningFile joins its thread and would hold up the window.
std::optional<BatchRun::Failure> BatchRun::FinishSlot(Slot& slot, bool& inFront)
{
    const size_t index = slot.index;
    const VideoItemData& record = slot.record;
    ShowProgress();  // the engine's last report
    // This, the stop flag, the result and the outcome are all copied out before reset() destroys
    // the object that holds them.
    const double lastOutputSeconds = slot.file->outputSeconds();
    const bool stopAsked = slot.file->stopAsked();
    int result = slot.file->result();
    // Stopped before its first picture: nothing was written and nothing failed.
    const bool stoppedBeforeAnything = result == 0 && stopAsked;
    if (stoppedBeforeAnything)
        result = 1;
    const SizeLimitOutcome outcome = slot.file->outcome();
    slot.file.reset();  // joins the thread, which has returned already
    ConversionJob& job = *slot.job;
    queue_.FileEnded(static_cast<int>(index), queueWallSeconds());
    // Asked while the progress window is up, while the program still holds the focus it had.
    inFront = ProgramInFront();
    // Kept for files that end well too, so the retries of a record can be told after the run.
    retries_[index] = outcome.retries;
    if (slot.planned)
        DebugLog(kLogWarn, "%s: %lld bytes at %d kbps video after %d retries", qUtf8Printable(record.sourcePath),
            static_cast<long long>(outcome.bytes), outcome.videoKbps, outcome.retries);

    // The job is read only after its thread has been joined, so nothing is still writing to it.
    sources_.SetRowLoudness(static_cast<int>(index), job.LastLoudness());
    // A file over the limit counts as failed whatever the engine returned, because no output is
    // left. The value is stored before fileFinished is sent, so receivers that look it up find it.
    results_[index] = outcome.overLimit ? 0 : result;
    emit fileFinished(static_cast<int>(index), results_[index]);
    progress_.EndFile(slot.number);
    // The slot was emptied above, so the caption now counts only the files still running.
    ShowCaption();
    const QString& subtitleNote = slot.subtitleNote;
    if (outcome.overLimit) {
        // The file was removed: nothing over the limit is left behind.
        DebugLog(kLogWarn, "%s stays over the size limit; not kept", qUtf8Printable(record.sourcePath));
        // The first conversion is a try as well: 2 retries are reported as 3 tries.
        return Failure{index, record.sourcePath, FailureReason::kOverLimit,
            tr("still over %1 after %2 tries at lower rates; no file kept")
                .arg(QString::fromStdString(LimitText(slot.plan.limitBytes)))
                .arg(outcome.retries + 1)};
    } else if (result == 0) {
        DebugLog(kLogWarn, "Conversion of %s failed", qUtf8Printable(record.sourcePath));
        return Failure{index, record.sourcePath, FailureReason::kConversionFailed, QString()};
    } else if (result == 2 && EndedEarly(record.end - record.start, lastOutputSeconds)) {
        // Kept, but not a success: a source damaged on disk or cut short while it was read.
        const QString detail = tr("ended at %1 of %2: the source looks damaged")
                                   .arg(FormatHms(static_cast<int>(lastOutputSeconds)),
                                       FormatHms(static_cast<int>(std::lround(record.end - record.start))));
        DebugLog(kLogWarn, "%s %s", qUtf8Printable(record.sourcePath), qUtf8Printable(detail));
        // Replaces the row's note, so the subtitle note set at the start is joined on to keep it
        // from being lost.
        sources_.SetRowNote(
            static_cast<int>(index), subtitleNote.isEmpty() ? detail : detail + QStringLiteral("; ") + subtitleNote);
        return Failure{index, record.sourcePath, FailureReason::kEndedEarly, detail};
    } else if (result == 1) {
        const QString detail = stoppedBeforeAnything ? tr("stopped by you before anything was converted")
                                                     : StoppedDetail(record.outputPath, slot.earlierOutput);
        DebugLog(kLogInfo, "Conversion of %s %s", qUtf8Printable(record.sourcePath), qUtf8Printable(detail));
        return Failure{index, record.sourcePath, FailureReason::kStopped, detail};
    }
    return std::nullopt;
}

// Logs the totals, then reports in a fixed order: the notification, the countdown to switching off
// if that was chosen, and the closing box last, since it waits for an answer and would hold back
// the other two.
void BatchRun::EndRun(const std::vector<Failure>& failures, int total, int started, const QString& folder, bool inFront)
{
    const int stopped = static_cast<int>(std::count_if(
        failures.begin(), failures.end(), [](const Failure& f) { return f.reason == FailureReason::kStopped; }));
    const int endedEarly = static_cast<int>(std::count_if(
        failures.begin(), failures.end(), [](const Failure& f) { return f.reason == FailureReason::kEndedEarly; }));
    const int skipped = static_cast<int>(std::count_if(
        failures.begin(), failures.end(), [](const Failure& f) { return f.reason == FailureReason::kSkipped; }));
    const int notStarted = static_cast<int>(std::count_if(
        failures.begin(), failures.end(), [](const Failure& f) { return f.reason == FailureReason::kNotStarted; }));
    const int failed = static_cast<int>(failures.size()) - stopped - endedEarly - skipped - notStarted;
    DebugLog(failed > 0 ? kLogWarn : kLogInfo,
        "Run %s: %d converted, %d ended early (source damaged?), %d stopped by the user, %d skipped, %d failed, %d "
        "not started",
        runStopped_ ? "stopped" : "ended", started - static_cast<int>(failures.size()) + notStarted, endedEarly,
        stopped, skipped, failed, total - started);
    if (runStopped_) {
        // The program is closing: no shut-down of the computer, no notification and no box that
        // waits for a person who may be gone.
    } else {
        // A user who already has the program in front sees the closing box and needs no
        // notification.
        if (!inFront)
            NotifyRunEnded(total, static_cast<int>(failures.size()), folder);
        // A count down the user can cancel comes first: the switch may have been ticked long ago.
        if (settings_.shutDown) {
            QString why;
            const QString summary = failures.empty() ? tr("Mission accomplished!") : FailureSummary(failures, total);
            // Three outcomes: cancelled by the user, which is only logged; refused by the system,
            // which is shown with its reason; or accepted, which passes without a message.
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

// Asks one question for all existing outputs and writes the answer into the arguments: Skip marks
// records in refused, Keep both gives them new output paths, Replace changes nothing. False means
// the question was closed and the run must not begin.
bool BatchRun::AskAboutExistingOutputs(
    std::vector<VideoItemData>& records, std::vector<std::optional<FailureReason>>& refused) const
{
    // Indexes into records, without those already refused: they will not be written, so there is
    // nothing to ask about them.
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
    // With 20 existing files, 15 are listed and this line says "... and 5 more", which keeps the
    // box to a readable height.
    if (existing.size() > kListed)
        text += tr("... and %1 more\n").arg(existing.size() - kListed);
    text += tr("\nReplace them, keep both (the new files get a numbered name), or skip those files?");
    const int answer =
        prompts().choose(mainWindow_, text, QMessageBox::Question, {tr("Replace"), tr("Keep both"), tr("Skip")});
    if (answer < 0)
        return false;  // closed without an answer: nothing is converted
    if (answer == 0)
        return true;
    // Starts with every output name of the run, including those not on disk yet, so that a
    // numbered name cannot land on what another record is about to write.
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
        // Only the last extension is split off, in step with completeBaseName() below: "a.b.3gp"
        // becomes "a.b (2).3gp". A name without an extension gets the number and no dot.
        const QString suffix = output.suffix().isEmpty() ? QString() : QLatin1Char('.') + output.suffix();
        QString numbered;
        for (int n = 2;; ++n) {
            numbered =
                output.dir().filePath(QStringLiteral("%1 (%2)%3").arg(output.completeBaseName()).arg(n).arg(suffix));
            if (!QFileInfo::exists(numbered) && !taken.contains(numbered))
                break;
        }
        // Claimed at once, so that a later record in this loop cannot be given the same name.
        taken.insert(numbered);
        records[i].outputPath = numbered;
    }
    return true;
}

// For 10 seconds the margin is 1, so anything under 9 is early; for 60 seconds it is 3, so the
// line is at 57. An expected length of 0, as for a record without a range, never counts as early.
bool BatchRun::EndedEarly(double expectedSeconds, double reachedSeconds)
{
    // A second, or a twentieth of a long file, for what the codecs' frame sizes and a source's
    // own ragged ends take off.
    return expectedSeconds > 0 && reachedSeconds < expectedSeconds - std::max(1.0, 0.05 * expectedSeconds);
}

// The answer depends on whether an output existed before the start, as recorded in the slot; by
// now the disk could no longer tell, because a stopped part may itself lie at outputPath. In the
// other case the engine's own StoppedOutputPath names the file, so the text and the real name
// agree.
QString BatchRun::StoppedDetail(const QString& outputPath, bool earlierOutput)
{
    if (!earlierOutput)
        return tr("stopped by you; %1 holds only the part converted").arg(outputPath);
    const QString part =
        QFile::decodeName(QByteArray::fromStdString(StoppedOutputPath(QFile::encodeName(outputPath).toStdString())));
    return tr("stopped by you; the earlier %1 is kept, the part converted is in %2").arg(outputPath, part);
}

// Chooses between two boxes with the same text. The plain one, without the folder button, is for a
// run in which every file is in the list and none of them was stopped, ended early or skipped.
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

// Builds the text for both the closing box and the countdown. With 5 files, one stopped and one
// failed, count is 2 and named is 1, which gives "3 of 5 files converted; 1 stopped by you, 1
// could not be converted:" followed by the two paths.
QString BatchRun::FailureSummary(const std::vector<Failure>& failures, int total) const
{
    const int count = static_cast<int>(failures.size());
    const int stopped = static_cast<int>(std::count_if(
        failures.begin(), failures.end(), [](const Failure& f) { return f.reason == FailureReason::kStopped; }));
    const int endedEarly = static_cast<int>(std::count_if(
        failures.begin(), failures.end(), [](const Failure& f) { return f.reason == FailureReason::kEndedEarly; }));
    const int skipped = static_cast<int>(std::count_if(
        failures.begin(), failures.end(), [](const Failure& f) { return f.reason == FailureReason::kSkipped; }));
    const int notStarted = static_cast<int>(std::count_if(
        failures.begin(), failures.end(), [](const Failure& f) { return f.reason == FailureReason::kNotStarted; }));
    // Failures that get a phrase of their own. With none of them the shorter heading is used;
    // otherwise the rest, count - named, are the ones that could not be converted.
    const int named = stopped + endedEarly + skipped + notStarted;
    QString text;
    if (named == 0) {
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
        if (notStarted > 0)
            text += tr("; %1 not started").arg(notStarted);
        if (count > named)
            text += tr(", %1 could not be converted").arg(count - named);
        text += QStringLiteral(":\n");
    }
    // The two name clashes are worded here, the other reasons bring their detail along, and a
    // plain conversion failure has none and shows just its path.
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
