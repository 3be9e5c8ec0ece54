#pragma once
// The main window: the source list, the preview, the output settings and the start button, in
// one fixed-size window that lives as long as the program. It owns the state every part of the
// window works on (the output settings, the panel controller, the loading window, the sleep
// inhibitor) and runs the window's own buttons (About, Help, Home, Advanced Settings).
//
// The parts that drive other controls (source list, preview, batch run) keep their objects as
// members here, set them up in the constructor after the output settings are read and
// shut them down in the destructor after the settings are written; ui() gives them the widgets.
#include <QDialog>
#include <memory>

#include "settings/output_panel.h"
#include "settings/output_settings.h"

namespace Ui {
class MainDialog;
}

namespace velmora {

class BatchRun;
class ConversionJob;
class DesktopNotifier;
class LoadingWindow;
class PreviewPlayer;
class ProgressWindow;
class SleepInhibitor;
class SourceList;

class MainDialog : public QDialog {
    Q_OBJECT
public:
    explicit MainDialog(QWidget* parent = nullptr);
    // Writes Settings.ini, then releases everything the window holds.
    ~MainDialog() override;

    Ui::MainDialog& ui() { return *m_ui; }
    OutputSettings& settings() { return m_settings; }
    OutputPanel& outputPanel() { return *m_outputPanel; }
    LoadingWindow& loadingWindow() { return *m_loadingWindow; }
    ConversionJob& conversionJob() { return *m_job; }
    SourceList& sourceList() { return *m_sourceList; }
    ProgressWindow& progressWindow() { return *m_progressWindow; }
    BatchRun& batchRun() { return *m_batchRun; }
    PreviewPlayer& previewPlayer() { return *m_preview; }
    DesktopNotifier& desktopNotifier() { return *m_notifier; }

    // The output settings panel's controls, as its controller takes them.
    OutputPanelWidgets panelWidgets() const;

    // The window's own buttons.
    void OnAbout();
    void OnHelp();
    void OnHome();
    void OnAdvancedSettings();
    // Button 1066: the movie editor on the first selected row; an OK refreshes the list.
    void OnEditMovie();

    // Closes the window as its close box does, for a request from outside the window (the
    // desktop's logout, Ctrl+C in a terminal): boxes and dialogs waiting for an answer are
    // cancelled, a running batch is stopped (the file being converted is finished as a stopped
    // file, the rest are not started) and the window closes when the run has ended, so that
    // the settings are saved as on every close.
    void CloseByRequest();

protected:
    // Enter and Escape do not close the window (a focused button still takes Enter); F1 opens
    // the help pages. Only the close box ends it.
    void keyPressEvent(QKeyEvent* event) override;
    // Closing saves the settings while the window can still tell that they could not be saved.
    void done(int result) override;
    // A window larger than its controls' size gives the preview screen a share of the room.
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows or hides the note that the computer will be switched off after the run.
    void ShowPowerOffNotice();
    // The window's size at start: as the controls ask, or as it was left; within the screen.
    void RestoreWindowSize();
    // Writes Settings.ini (the panel's settings and the window's size); false when it could not
    // be written (the file from before is then kept whole).
    bool SaveSettings();
    // On a screen shorter than the controls the Start row leaves the scrolled content for the
    // window's foot, so that Start is always in view; back in its place when there is room.
    void PlaceStartRow(bool atFoot);
    bool m_settingsSaved = false;
    QSize m_naturalSize;  // the window's size as its controls ask: the preview's own size there
    // The size kept from the last run, as it was written. A window that only the screen made
    // smaller keeps it: what was left at another scale or on a larger screen still means the same.
    QSize m_keptSize;
    QSize m_openedSize;  // the size the window opened at, before the user resized it
    bool m_startRowAtFoot = false;
    void setUpButtons();
    void setUpControls();
    void setUpSourcesAndBatch();
    void setUpPreview();
    void setUpKeyboardAndScreenReaders();

    std::unique_ptr<Ui::MainDialog> m_ui;
    std::unique_ptr<SleepInhibitor> m_powerGuard;
    OutputSettings m_settings;
    std::unique_ptr<OutputPanel> m_outputPanel;
    std::unique_ptr<LoadingWindow> m_loadingWindow;
    // The one conversion front end; the list probes with it and the batch run converts with it.
    std::unique_ptr<ConversionJob> m_job;
    std::unique_ptr<ProgressWindow> m_progressWindow;
    std::unique_ptr<SourceList> m_sourceList;
    std::unique_ptr<DesktopNotifier> m_notifier;
    std::unique_ptr<BatchRun> m_batchRun;
    std::unique_ptr<PreviewPlayer> m_preview;
    bool m_closeRequested = false;
};

}  // namespace velmora
