#pragma once
// The small window that shows a batch's conversions while it runs: the times line, the queue line
// (which files of how many, and the time left for all of them), the progress bar and Cancel of
// the first running file; a row (name, bar, times, Cancel) for each further file converting at
// the same time; "Stop all". One object lives as long as the main window; it is shown for a run's
// first file and stays up, its caption following the files, until the run ends.
#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

namespace Ui {
class ProgressWindow;
}

namespace velmora {

class FileProgressRow;

class ProgressWindow : public QDialog {
    Q_OBJECT

public:
    // The mode a batch run uses: Cancel, Escape and the close box ask the run to stop.
    static constexpr int kStopMode = 3;

    explicit ProgressWindow(QWidget* mainWindow);
    ~ProgressWindow() override;

    // Shows the window with the given caption, or gives the window that is up a new caption
    // and starts its figures again; while it is up the rest of the program takes no input (the
    // window is application-modal).
    void Show(const QString& caption, int mode);
    // Empty text, bar at the start, centred over the main window.
    void Reset();
    // Bar position (held inside the bar's range) and the times line.
    void Update(int percent, const QString& text);
    // The queue line; it stays from one file's window to the next until replaced.
    void UpdateQueue(const QString& text);
    void Close();

    // Several files at once. Slot 0 is the window's own bar, times line and Cancel, with the
    // file's name above them while other slots are busy; each further slot a row of its own
    // under them, made when first used and hidden while idle.
    void StartFile(int slot, const QString& name);
    void UpdateFile(int slot, int percent, const QString& text);
    void EndFile(int slot);
    // Gives the window that is up a new caption, leaving its figures.
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    // "Stop all" is offered while a run has more than one file to do.
    void SetStopAllOffered(bool offered);
    // The row of slot `slot` (1 and up), or null while it was never used.
    FileProgressRow* row(int slot) const;
    int busySlots() const;

    int mode() const { return mode_; }
    QString timesText() const;
    QString queueText() const;
    int barPosition() const;

signals:
    // The stop request of the running conversion (the main window's StopConvert); with several
    // files at once, of the file in slot 0.
    void stopRequested();
    // The Cancel of a further row: the stop request of the file in that slot.
    void fileStopRequested(int slot);
    // "Stop all": every running file stops and no other starts.
    void stopAllRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void requestStop();
    void centreOverOwner();
    void restartFigures();
    void setBarValue(int value);

    void showFileLabel();

    std::unique_ptr<Ui::ProgressWindow> ui_;
    int mode_ = 0;
    bool firstBusy_ = false;                // slot 0 holds a running file
    std::vector<FileProgressRow*> rows_;   // slots 1 and up, owned by the window
};

}  // namespace velmora
