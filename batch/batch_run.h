#pragma once
// The batch run behind the start button: checks the output folder, then converts every file of
// the source list, showing the progress window while they run. Files start in list order, as
// many at once as the CPUs and memory allow (files_at_once.h), each on a thread of its own with
// a job of its own (the main window's ConversionJob for the first slot); the window's thread
// takes its events meanwhile and shows each file's figures. The outputs are the same bytes as
// one file after another.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "batch/files_at_once.h"
#include "batch/queue_time.h"

class QWidget;

namespace velmora {

class ConversionJob;
class DesktopNotifier;
class ProgressWindow;
class SourceList;
struct OutputSettings;
struct ProgressRecord;
struct VideoItemData;

class BatchRun : public QObject {
    Q_OBJECT

public:
    // Everything belongs to the main window and outlives this object. The progress window's
    // stop requests are connected to StopConvert here.
    BatchRun(QWidget* mainWindow, SourceList& sources, OutputSettings& settings, ConversionJob& job,
        ProgressWindow& progress, QObject* parent = nullptr);
    ~BatchRun() override;

    // Closes the preview before a run so that no source file is held open.
    void setClosePreview(std::function<void()> closePreview) { closePreview_ = std::move(closePreview); }
    // The launcher's progress bar during a run and the notification at its end; none when null.
    // Not owned.
    void setDesktopNotifier(DesktopNotifier* notifier) { notifier_ = notifier; }
    // Opens the output folder when the user asks for it at the end of a run; the shell-open
    // adapter unless replaced.
    void setFolderOpener(std::function<void(const QString&)> opener) { openFolder_ = std::move(opener); }
    // Whether the user is looking at the program (its main or progress window is the active
    // window); the end of a run is notified only when not. Replaceable for tests.
    void setInFrontCheck(std::function<bool()> inFront) { inFront_ = std::move(inFront); }
    // Asked before the computer is switched off at the end of a run, with the run's summary to
    // show beside it: true to go ahead. The PowerOffCountdown dialog (60 s, Cancel) unless
    // replaced.
    void setPowerOffCountdown(std::function<bool(const QString& summary)> countdown)
    {
        powerOffCountdown_ = std::move(countdown);
    }

    // The start button (1021).
    void OnBtnStartconvert();
    // The stop request (the progress window's Cancel): ends the file being converted (with
    // several at once, the one in the window's first place).
    void StopConvert();
    // A further row's Cancel: ends the file in that place of the progress window.
    void StopFile(int slot);
    // "Stop all": every running file stops (each kept as a stopped file), no other starts, and
    // the final message counts what happened.
    void StopAll();
    // Ends the whole run, for a program that is closing: the file being converted stops (its
    // output is kept as a stopped file), the files after it are not started, and no final
    // message is shown and no shut-down requested. A start command that is still probing the
    // files or asking the user converts nothing.
    void StopRun();

    bool isRunning() const { return running_; }
    // From the start of the file loop to the end of the run, also after a Cancel (which clears
    // isRunning() but lets the run go on with the next file).
    bool isActive() const { return active_; }

    // Outcome of the last run, one entry per record: the engine's result (2 done, 1 stopped,
    // 0 failed, also for a file still over the size limit after its retries), or -1 when the
    // engine never saw the file (refused, cannot fit the size limit, or the run was stopped
    // before it by StopRun).
    const std::vector<int>& lastResults() const { return results_; }

    // Called on a file's converting thread after every packet the engine reads (record index,
    // packets so far): for tests that act at a given point of a file. None unless set.
    void setPacketHook(std::function<void(int index, int64_t packets)> hook) { packetHook_ = std::move(hook); }

    // The CPUs a run shares out among its files: those the process may use unless set (0).
    void setCpus(int cpus) { cpus_ = cpus; }
    // At most this many files at once (0: as many as the CPUs and memory allow).
    void setMostFilesAtOnce(int most) { mostFilesAtOnce_ = most; }
    // The most files that converted at the same time in the last run.
    int lastFilesAtOnce() const { return lastFilesAtOnce_; }

    // The space the free-space check asks for, MB.
    int requiredSpaceMb() const { return requiredSpaceMb_; }

    // The time left for the whole queue, as the progress window's queue line shows it.
    const QueueTimeEstimate& queueTime() const { return queue_; }
    // Seconds since the run's first file began.
    double queueWallSeconds() const { return queueClock_.isValid() ? queueClock_.elapsed() / 1000.0 : 0; }

signals:
    // Just before the engine starts on record `index` (for observers such as tests).
    void fileStarted(int index, const QString& sourcePath);
    // After the engine has returned for record `index` (result as in lastResults()).
    void fileFinished(int index, int result);
    // A run that got past the checks of the output folder has ended.
    void runFinished();

private:
    // Why a file was not handed to the engine, or kConversionFailed when the engine failed it.
    enum class FailureReason {
        kConversionFailed,
        kOverwritesSource,
        kOutputTaken,
        kCannotFitLimit,
        kOverLimit,
        kStopped,     // stopped by the user: what became of its part and of an earlier output
        kEndedEarly,  // converted, but the source ended well before its known length (a warning)
        kSkipped,     // its output exists and the user chose to skip such files
        kNotStarted,  // "Stop all" came before its turn
    };
    struct Failure {
        size_t index = 0;  // the record's place in the list: the report follows the list
        QString path;
        FailureReason reason;
        QString detail;  // the limit and what it would take, for the two limit reasons; where a
                         // stopped file's part is
    };
    // For each record, why it must not be converted, or nothing.
    std::vector<std::optional<FailureReason>> RefusedRecords(const std::vector<VideoItemData>& records) const;
    void ReportFailures(const std::vector<Failure>& failures, int total, const QString& folder);
    // The text of that report: the counts, then each file with its reason.
    QString FailureSummary(const std::vector<Failure>& failures, int total) const;
    // What the row, the log and the final message say of a file the user stopped.
    static QString StoppedDetail(const QString& outputPath, bool earlierOutput);
    // Whether a conversion that ran to its end stopped well short of the range it was given.
    static bool EndedEarly(double expectedSeconds, double reachedSeconds);
    // Asks once what becomes of outputs that exist already: replaced, kept beside a numbered new
    // name, or their files skipped (marked in `refused`). False when the question was closed
    // without an answer: the run does not start.
    bool AskAboutExistingOutputs(
        std::vector<VideoItemData>& records, std::vector<std::optional<FailureReason>>& refused) const;
    // The run's steps. The output folder exists, is a folder and has room, and each record's
    // output lies in it; false (after telling the user) when the run cannot start.
    bool PrepareOutputFolder(QString& folder, std::vector<VideoItemData>& records);
    // A record the run does not convert (its output would overwrite a source, is taken, or
    // exists and is to be skipped), with what the final message says of it.
    Failure RefusedFailure(const VideoItemData& record, FailureReason reason) const;
    struct Slot;
    // Starts record `index` in a free slot with its share of the CPUs; what keeps it from being
    // converted (it cannot fit the size limit), if anything.
    std::optional<Failure> StartRecord(size_t index, const VideoItemData& record, const ConversionShare& share);
    void StopEveryRunningFile();
    // The end of a slot's file: its results, notes and what went wrong with it, if anything.
    // `inFront` learns whether the program still held the focus when the file ended.
    std::optional<Failure> FinishSlot(Slot& slot, bool& inFront);
    // Takes the window's events until a running file has ended.
    void WaitForAnEnd();
    Slot& FreeSlot();
    int BusySlots() const;
    // Puts the subtitles the choice finds for this file into `job` (none when they cannot be
    // drawn); returns the row note that says why none are drawn, or empty.
    QString ChooseSubtitles(const VideoItemData& record, ConversionJob& job);
    // The log line, the notification, the power-off and the final message of a run.
    void EndRun(const std::vector<Failure>& failures, int total, int started, const QString& folder, bool inFront);
    bool ProgramInFront() const;
    void ShowQueueLine();
    // The engines' latest figures in the progress window.
    void ShowProgress();
    // The caption: the file when one converts, how many when several do.
    void ShowCaption();
    void NotifyRunEnded(int total, int failed, const QString& folder);

    QWidget* mainWindow_;
    SourceList& sources_;
    OutputSettings& settings_;
    ConversionJob& job_;
    ProgressWindow& progress_;
    std::function<void()> closePreview_;
    DesktopNotifier* notifier_ = nullptr;
    std::function<void(const QString&)> openFolder_;
    std::function<bool()> inFront_;

    bool running_ = false;
    bool active_ = false;
    bool runStopped_ = false;  // StopRun was called during this run
    bool stopAll_ = false;     // "Stop all" was pressed during this run
    int requiredSpaceMb_ = 0;  // nothing changes it: the question comes only below 1 MB free
    QueueTimeEstimate queue_;
    QElapsedTimer queueClock_;  // started when the run's first file begins
    int latestStarted_ = 0;     // the last record started, for the queue line
    std::vector<int> results_;
    std::function<bool(const QString& summary)> powerOffCountdown_;
    std::vector<int> retries_;
    int cpus_ = 0;
    int mostFilesAtOnce_ = 0;
    int lastFilesAtOnce_ = 0;
    std::function<void(int, int64_t)> packetHook_;
    std::vector<std::unique_ptr<Slot>> slots_;  // the places files convert in; slot 0 uses job_
    QEventLoop* waiting_ = nullptr;             // while WaitForAnEnd takes the events
public:
    // Conversions after the first per record of the last run (size limit retries).
    const std::vector<int>& lastRetries() const { return retries_; }
};

}  // namespace velmora
