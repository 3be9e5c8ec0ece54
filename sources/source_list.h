#pragma once
// The source list of the main window (list 1001): one row per file to convert, with its
// thumbnail and description. Owns the SourceEntry array (the rows' data, in row order) and the
// VideoItemData array rebuilt from it, and runs the add, delete and move commands.
//
// The main window places the list widget and its buttons; this controller sets the list up
// (font, one column without header, row drawing, dropping files) and does the rest. The
// preview and the loading window live above this layer: the window hands them over as hooks.
#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

#include "sources/source_entry.h"
#include "sources/video_item_data.h"

class QLabel;
class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace velmora {

struct ProbedSource;
class CoarsestRateMeter;

class ConversionJob;
class SourceRowDelegate;
struct OutputSettings;

struct SourceListHooks {
    std::function<void()> showLoading;  // the loading window, shown around adding files
    std::function<void()> hideLoading;
    std::function<int()> previewStatus;  // 1 or 2 while a file is loaded in the preview
    std::function<int()> previewIndex;   // row of that file, -1 when none
    std::function<void(int)> setPreviewIndex;
    std::function<void()> closePreview;
    // While files are added: how many of how many are in; false when the user cancelled (the
    // files in so far stay, the rest are not added).
    std::function<bool(int done, int total)> addingProgress;
};

class SourceList : public QObject {
    Q_OBJECT

public:
    SourceList(QTreeWidget* list, QWidget* mainWindow, const OutputSettings& settings, ConversionJob& job,
        QObject* parent = nullptr);
    ~SourceList() override;

    void setHooks(SourceListHooks hooks) { hooks_ = std::move(hooks); }

    // Button 1008 (and Ctrl+O): the open-file dialog, opened in the folder used last, then
    // every chosen file.
    void OnButtonaddfile();
    // The folder the add-files dialog opens in; the folder of the last files chosen there.
    QString addFolder() const { return addFolder_; }
    void setAddFolder(const QString& folder) { addFolder_ = folder; }
    // Adds files in order under the loading window, then rebuilds the records. Returns the
    // number of rows added.
    int AddFiles(const QStringList& paths);
    // One file: 1 = row added, 0 = the file cannot be played (the decoder dialog was shown).
    int AddSourceFile(const QString& path);

    // Rebuilds the VideoItemData array from the rows and what adding each file learned.
    void GetSourceInformation();
    // Rewrites every row's text from the records and the current output settings.
    void RefreshListText();
    // A note on a row that the last run found worth saying ("ended at ...: the source looks
    // damaged"), shown in the row's text and tooltip until the next run; empty clears it.
    void SetRowNote(int row, const QString& note);
    // What a run measured of the row's sound, shown in its text from then on.
    void SetRowLoudness(int row, const LoudnessReport& loudness);

    void DeleteSelected();  // button 1009
    void MoveUp();          // button 1010
    void MoveDown();        // button 1011

    int count() const { return static_cast<int>(entries_.size()); }
    int selectedRow() const;  // first selected row, -1 when none
    const std::vector<SourceEntry>& entries() const { return entries_; }
    const SourceEntry* entryAt(int row) const;
    SourceEntry* entryAt(int row);
    const std::vector<VideoItemData>& items() const { return items_; }
    QString rowText(int row) const;
    QTreeWidget* listWidget() const { return list_; }
    // The languages of the rows' subtitle streams, each once (ISO 639 codes).
    QStringList subtitleLanguages() const;
    // The quiet line shown in the empty list.
    static QString emptyHintText();
    QLabel* emptyHint() const { return hint_; }

signals:
    // The rows were added, removed or rebuilt.
    void rowsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Adds a file already found playable: probe, thumbnail, row (kept back while AddFiles runs).
    int AddPlayableFile(const QString& path);
    // Adds the row of a file probed already.
    int AddProbedFile(const QString& path, ProbedSource probed);
    // Rows made while AddFiles adds, put into the list in one go at its end: each row added
    // alone makes the list lay out all its rows again at the next paint.
    std::vector<QTreeWidgetItem*> pendingRows_;
    bool addingMany_ = false;
    // Rewrites row i from its record; false past the last row.
    bool RefreshRow(size_t i);
    // Asks the background meter for the least video of every row not yet measured for the
    // current settings, and takes what it finds into the row.
    void MeasureFloors();
    void TakeFloor(qint64 serial, const QString& key, double kbps);
    void setUpList();
    void swapRows(int k, int j);
    void repaintWindow();
    QStringList droppableFiles(const QMimeData* mime) const;
    void updateEmptyHint();

    QTreeWidget* list_;
    QWidget* mainWindow_;
    const OutputSettings& settings_;
    ConversionJob& job_;
    SourceRowDelegate* delegate_;
    CoarsestRateMeter* floorMeter_;  // child of this list
    qint64 nextSerial_ = 1;
    SourceListHooks hooks_;
    std::vector<SourceEntry> entries_;
    std::vector<VideoItemData> items_;
    QString addFolder_;
    QLabel* hint_ = nullptr;  // child of the list's viewport
};

}  // namespace velmora
