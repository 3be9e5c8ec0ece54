#pragma once
// The batch run behind the start button: checks the output folder, then converts every file of
// the source list, one after the other, through the main window's one ConversionJob, showing
// the progress window for each. Runs on the user-interface thread; the engine keeps the window
// alive by pumping the event loop after every packet.
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

#include "batch/queue_time.h"

class QWidget;

namespace velmora {

class ConversionJob;
class DesktopNotifier;
class ProgressWindow;
class SourceList;
struct OutputSettings;
struct ProgressRecord;

class BatchRun : public QObject {
    Q_OBJECT

public:
    // Everything belongs to the main window and outlives this object. The progress window's
    // stop requests are connected to StopConvert here.
    BatchRun(QWidget* mainWindow, SourceList& sources, OutputSettings& settings,
        ConversionJob& job, ProgressWindow& progress, QObject* parent = nullptr);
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

    // The start button (1021).
    void OnBtnStartconvert();
    // The stop request (the progress window's Cancel): ends the file being converted.
    void StopConvert();

    bool isRunning() const { return running_; }

    // Outcome of the last run, one entry per record: the engine's result (2 done, 1 stopped,
    // 0 failed), or -1 when the file was refused before the engine saw it.
    const std::vector<int>& lastResults() const { return results_; }

    // The space the free-space check asks for, MB.
    int requiredSpaceMb() const { return requiredSpaceMb_; }

    // The time left for the whole queue, as the progress window's queue line shows it.
    const QueueTimeEstimate& queueTime() const { return queue_; }
    // Seconds since the run's first file began.
    double queueWallSeconds() const { return queueClock_.isValid() ? queueClock_.elapsed() / 1000.0 : 0; }

    // The progress callback the engine calls during a run; context is this object.
    static int ProgressCallback(ProgressRecord* record, void* context);

signals:
    // Just before the engine starts on record `index` (for observers such as tests).
    void fileStarted(int index, const QString& sourcePath);
    // After the engine has returned for record `index` (result as in lastResults()).
    void fileFinished(int index, int result);

private:
    // Why a file was not handed to the engine, or kConversionFailed when the engine failed it.
    enum class FailureReason { kConversionFailed, kOverwritesSource, kOutputTaken };
    struct Failure {
        QString path;
        FailureReason reason;
    };
    bool OutputOverwritesASource(const QString& outputPath) const;
    void ReportFailures(const std::vector<Failure>& failures, int total, const QString& folder);
    bool ProgramInFront() const;
    void ShowQueueLine();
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
    QElapsedTimer runClock_;   // started right before each file's engine run
    int runFrameTotal_ = 0;    // frames the current file is expected to give
    int requiredSpaceMb_ = 0;  // nothing changes it: the question comes only below 1 MB free
    QueueTimeEstimate queue_;
    QElapsedTimer queueClock_;  // started when the run's first file begins
    int currentIndex_ = 0;      // record being converted
    std::vector<int> results_;
};

}  // namespace velmora
