#pragma once
// The small window that shows one file's conversion while a batch runs: the times line, the
// queue line (which file of how many, and the time left for all of them), the progress bar and
// Cancel. One object lives as long as the main window; it is shown for a run's first file and
// stays up, its caption following the file, until the run ends.
#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class ProgressWindow;
}

namespace velmora {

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

    int mode() const { return mode_; }
    QString timesText() const;
    QString queueText() const;
    int barPosition() const;

signals:
    // The stop request of the running conversion (the main window's StopConvert).
    void stopRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void requestStop();
    void centreOverOwner();
    void restartFigures();
    void setBarValue(int value);

    std::unique_ptr<Ui::ProgressWindow> ui_;
    int mode_ = 0;
};

}  // namespace velmora
