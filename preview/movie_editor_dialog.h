#pragma once
// The "Movie Editor" dialog: trims one source file. The user picks the start and the end of the
// part to convert with the two-thumb slider or by typing hh:mm:ss times, and sees the frames at
// both ends side by side. The working times live in the dialog until OK copies them into the
// edited entry; Cancel leaves the entry as it was.
#include <QDialog>
#include <QString>
#include <QTimer>
#include <memory>

#include "platform/media/media_result.h"

class QFrame;
class QLineEdit;
class QLabel;

namespace Ui {
class MovieEditorDialog;
}

namespace velmora {

class CRangeSlider;
class PlaybackGraph;
struct SourceEntry;

class MovieEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit MovieEditorDialog(QWidget* mainWindow = nullptr);
    ~MovieEditorDialog() override;

    // Before the dialog is shown: the row to edit and its entry (which must outlive the dialog).
    // min = 0, max = the entry's duration, start and end from the entry.
    void LoadItem(int itemIndex, SourceEntry* entry);

    int ItemIndex() const { return m_itemIndex; }
    double StartTime() const { return m_start; }
    double EndTime() const { return m_end; }
    // The two still previews; null before they are built or when building stopped early.
    PlaybackGraph* StartPreview() const { return m_startPreview.get(); }
    PlaybackGraph* EndPreview() const { return m_endPreview.get(); }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitDialog();
    void BuildPreviews();
    // Steps shared by both previews; false when the file has no video window (building stops).
    bool BuildPreview(PlaybackGraph& graph, QFrame* frame, const char* name);
    void ReleaseGraphs();
    void SeekAndCue(PlaybackGraph* graph, double seconds, const char* name);

    void OnRangeChanging(int part);
    void OnRangeChanged();
    void OnRefreshTimer();
    void OnStartEditKillFocus();
    void OnEndEditKillFocus();
    void OnMinEditChanged();
    void OnMaxEditChanged();
    void OnOk();
    void ShowLength();

    std::unique_ptr<Ui::MovieEditorDialog> ui;
    QWidget* m_mainWindow = nullptr;
    int m_itemIndex = -1;
    SourceEntry* m_entry = nullptr;
    QString m_path;
    double m_min = 0.0;
    double m_max = 0.0;
    double m_start = 0.0;
    double m_end = 0.0;
    int m_lastPart = -1;  // part of the last RANGE_CHANGING; none before the first
    bool m_initialised = false;
    bool m_closing = false;
    std::unique_ptr<PlaybackGraph> m_startPreview;
    std::unique_ptr<PlaybackGraph> m_endPreview;
    QTimer m_refreshTimer;
};

// Opens the editor modally on one row of the source list; true when it ended with OK (the entry
// then holds the new start and end).
bool EditMovie(QWidget* mainWindow, int itemIndex, SourceEntry* entry);

}  // namespace velmora
