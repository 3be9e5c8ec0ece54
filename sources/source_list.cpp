/*
 * Keeps three row-ordered sequences in step: the widget's rows, entries_ with what probing and
 * runs learned of each file, and items_, the records rebuilt from entries_ for the current
 * settings. A file from the dialog or a drop passes through AddFiles to AddProbedFile, which
 * appends its entry and makes its row. The row index links the three, so entries_ and the widget
 * change first and GetSourceInformation then rebuilds items_. Rate floors arrive later from the
 * meter and find their row by serial, because its index may have changed by then. Hooks are
 * optional and tested before each call.
 */
#include "sources/source_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <cstring>

#include "base/debug_log.h"
#include "engine/job/conversion_job.h"
#include "engine/plan/frame_size_rules.h"
#include "engine/job/source_range.h"
#include "platform/app_paths.h"
#include "platform/prompts.h"
#include "settings/output_settings.h"
#include "sources/image_loading.h"
#include "sources/coarsest_rate_meter.h"
#include "sources/media_probing.h"
#include "sources/parallel_probe.h"
#include "sources/row_text.h"
#include "sources/source_row_delegate.h"
#include "sources/subtitle_pick.h"

namespace velmora {

namespace {

constexpr int kListMargin = 10;  // column 0 is the client width minus this

// Lets the window repaint between files without taking user input: the rows must not change
// while a loop walks them. (While files are added the loading window keeps the main window
// from taking input, and its Cancel is the one control that works.)
void PumpPaintOnly() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

// Settings and job are kept by reference, so both must outlive this object, and a changed setting
// is seen at the next read. The delegate receives *this before entries_ is constructed, so its
// constructor may only store the reference.
SourceList::SourceList(
    QTreeWidget* list, QWidget* mainWindow, const OutputSettings& settings, ConversionJob& job, QObject* parent)
    : QObject(parent), list_(list), mainWindow_(mainWindow), settings_(settings), job_(job),
      delegate_(new SourceRowDelegate(*this, this)), floorMeter_(new CoarsestRateMeter(this))
{
    connect(floorMeter_, &CoarsestRateMeter::measured, this, &SourceList::TakeFloor);
    setUpList();
}

SourceList::~SourceList() = default;

void SourceList::setUpList()
{
    // A step above the controls' own text: the rows are what the window is about, and three of
    // them fit at the window's size.
    QFont font = list_->font();
    // A font sized in pixels reports a point size of -1; it keeps its size, since setPointSizeF
    // needs a positive value.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + 1);
    font.setWeight(QFont::Normal);
    list_->setFont(font);
    list_->setColumnCount(1);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No eliding, word wrap and no horizontal scroll bar together mean that a long description
    // makes its row taller instead of being cut off; the delegate's sizeHint supplies that height.
    list_->setTextElideMode(Qt::ElideNone);
    list_->setWordWrap(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view does not take ownership of a delegate; this one lives as a child of this object.
    list_->setItemDelegate(delegate_);

    // A picture that fails to load is not fatal: the delegate then paints the rows without a
    // frame.
    const QImage frame = LoadImage(
        SourceRowDelegate::kFrameWidth, SourceRowDelegate::kFrameHeight, programFile(QStringLiteral("back.bmp")));
    DebugLog(kLogInfo, "Load back image previewbitmap=%d in OnInitDialog", frame.isNull() ? 0 : 1);
    delegate_->setFrame(frame);
    list_->setIconSize(QSize(SourceRowDelegate::kShownFrameWidth, SourceRowDelegate::kShownFrameHeight));

    list_->header()->setStretchLastSection(false);
    // The last section does not stretch, so the width is set by hand here and again on each
    // viewport resize. A viewport 400 wide gives a column of 390; below 10 the width stops at 0.
    list_->setColumnWidth(0, std::max(0, list_->viewport()->width() - kListMargin));

    // Files dropped onto the list are added like files chosen in the dialog.
    list_->setAcceptDrops(true);
    list_->viewport()->setAcceptDrops(true);
    list_->setDragDropMode(QAbstractItemView::DropOnly);
    // The filter gets the viewport's events before the tree does, so drags and drops are decided
    // in eventFilter and not by the tree's own item dropping.
    list_->viewport()->installEventFilter(this);

    // A quiet line in the empty list saying how files get there. It lets drops and clicks
    // through to the list.
    hint_ = new QLabel(emptyHintText(), list_->viewport());
    hint_->setObjectName(QStringLiteral("emptyListHint"));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette quiet = hint_->palette();
    quiet.setColor(QPalette::WindowText, QColor(0x8a, 0x7a, 0x8c));
    hint_->setPalette(quiet);
    QFont hintFont = hint_->font();
    hintFont.setPixelSize(13);
    hint_->setFont(hintFont);
    // Following the model's signals keeps the hint right whichever method inserts or removes rows.
    connect(list_->model(), &QAbstractItemModel::rowsInserted, this, &SourceList::updateEmptyHint);
    connect(list_->model(), &QAbstractItemModel::rowsRemoved, this, &SourceList::updateEmptyHint);
    updateEmptyHint();
}

QString SourceList::emptyHintText()
{
    return tr("Add video files with the Add button on the right, or drop them here.");
}

void SourceList::updateEmptyHint()
{
    hint_->setGeometry(list_->viewport()->rect());
    hint_->setVisible(list_->topLevelItemCount() == 0);
}

// The pointer leads into a vector: adding, deleting or swapping rows can invalidate it or leave it
// on another file's data, so it should not be kept. While AddFiles runs, entries_ is ahead of the
// widget, and a valid row here may have no list item yet.
const SourceEntry* SourceList::entryAt(int row) const { return row >= 0 && row < count() ? &entries_[row] : nullptr; }

SourceEntry* SourceList::entryAt(int row) { return row >= 0 && row < count() ? &entries_[row] : nullptr; }

// Languages come in order of first appearance, and streams without a language are skipped: rows
// with eng, fre and eng give eng, fre.
QStringList SourceList::subtitleLanguages() const
{
    QStringList languages;
    for (const SourceEntry& entry : entries_)
        for (const SubtitleStreamInfo& stream : entry.subtitleStreams)
            if (!stream.language.empty())
                languages << QString::fromStdString(stream.language);
    languages.removeDuplicates();
    return languages;
}

// Reads the widget, not the records, so a row that is still pending or out of range gives an empty
// string.
QString SourceList::rowText(int row) const
{
    const QTreeWidgetItem* item = list_->topLevelItem(row);
    return item ? item->text(0) : QString();
}

// The order of selectedItems is not relied on; the lowest row index wins.
int SourceList::selectedRow() const
{
    int first = -1;
    for (QTreeWidgetItem* item : list_->selectedItems()) {
        const int row = list_->indexOfTopLevelItem(item);
        if (row >= 0 && (first < 0 || row < first))
            first = row;
    }
    return first;
}

void SourceList::OnButtonaddfile()
{
    const QStringList paths = prompts().openFiles(mainWindow_, tr("Open"), addFolder_, AddFilesFilter());
    DebugLog(kLogInfo, "nRetValue=%d, Add media file in OnButtonaddfile", paths.isEmpty() ? 2 : 1);
    if (paths.isEmpty())
        return;
    // Remembered before adding starts, so the folder is kept even when none of the chosen files
    // can be played.
    addFolder_ = QDir::toNativeSeparators(QFileInfo(paths.front()).absolutePath());
    AddFiles(paths);
}

// Runs in a fixed order: probe and collect rows, insert them together, report the refused files,
// rebuild the records, then ask for floors. Events are processed on the way, so code reached from
// them can meet entries whose rows are not in the list yet.
int SourceList::AddFiles(const QStringList& paths)
{
    if (hooks_.showLoading)
        hooks_.showLoading();
    int added = 0;
    QStringList refused;
    std::vector<PlayableCheck> reasons;
    // The window is painted a few times a second while files are added, not after each: every
    // pump lets the list lay out all its rows again, which made a long list cost the square of
    // its length (500 files 4.3 s, 3,000 nearly two minutes). The rows join the list at the end.
    constexpr qint64 kPaintEveryMs = 150;
    // Passed to each take below. An empty answer leads to a pump and a check for Cancel, then the
    // same file is asked for again.
    constexpr int kWaitMs = 50;
    QElapsedTimer sincePaint;
    sincePaint.start();
    // From here AddProbedFile puts its rows into pendingRows_ instead of the widget.
    addingMany_ = true;
    const int total = static_cast<int>(paths.size());
    // Without the progress hook this is always true, so such a run cannot be cancelled.
    const auto keepAdding = [&](int done) { return !hooks_.addingProgress || hooks_.addingProgress(done, total); };
    // With a window to cancel from, its clicks are taken; without, only painting.
    const auto pump = [&] { hooks_.addingProgress ? QCoreApplication::processEvents() : PumpPaintOnly(); };
    // Reported once before the first file, so a hook that answers false at 0 prevents any row from
    // being added.
    bool cancelled = !keepAdding(0);
    {
        // Probed side by side, taken in the files' order, so that the rows keep it.
        ParallelProbe probe(job_, paths, ProbeWorkers(total));
        // The progress figure counts files dealt with, while added counts rows: three files with
        // one refused end at 3 done and 2 added.
        for (int i = 0; i < total && !cancelled; ++i) {
            std::optional<ProbedSource> probed;
            while (!cancelled && !(probed = probe.take(i, kWaitMs))) {
                // The loading window's Cancel, and the window painted, while a file is slow.
                pump();
                cancelled = !keepAdding(i);
            }
            // Still empty only when the wait was cancelled; a result that did arrive ends the wait
            // loop and is handled below.
            if (!probed)
                break;
            if (probed->check.playable) {
                added += AddProbedFile(paths[i], std::move(*probed));
            } else {
                // refused and reasons grow together, so the same index in both means the same
                // file.
                refused << paths[i];
                reasons.push_back(probed->check);
            }
            if (sincePaint.elapsed() >= kPaintEveryMs) {
                pump();
                sincePaint.restart();
            }
            cancelled = cancelled || !keepAdding(i + 1);
        }
        if (cancelled) {
            // Told to cancel before the closing brace destroys it; the probe is gone by the time
            // the rows enter the list.
            probe.cancel();
            DebugLog(kLogInfo, "Adding files cancelled: %d of %d added", added, total);
        }
    }
    addingMany_ = false;
    // Until addTopLevelItems takes them over, the pending items have no owner. The vector is
    // emptied so that the next run cannot insert the same items again.
    QList<QTreeWidgetItem*> rows(pendingRows_.begin(), pendingRows_.end());
    pendingRows_.clear();
    list_->addTopLevelItems(rows);
    PumpPaintOnly();
    // Told once, whatever the number of files that could not be added.
    if (!refused.isEmpty())
        reportUnplayable(refused, reasons, mainWindow_);
    // Must come before MeasureFloors, which walks items_ and would otherwise miss the new rows.
    GetSourceInformation();
    MeasureFloors();
    if (hooks_.hideLoading)
        hooks_.hideLoading();
    return added;
}

// Adds the entry and its row only. items_ does not include the file, and rowsChanged is not
// emitted, until GetSourceInformation is called.
int SourceList::AddSourceFile(const QString& path)
{
    if (!isPlayBackAble(path, mainWindow_))
        return 0;
    return AddPlayableFile(path);
}

int SourceList::AddPlayableFile(const QString& path)
{
    // Override cursors stack, so each one set needs its own restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int added = AddProbedFile(path, ProbePlayableSource(job_, path, DefaultThumbnail()));
    QApplication::restoreOverrideCursor();
    return added;
}

int SourceList::AddProbedFile(const QString& path, ProbedSource probed)
{
    // Refers into the by-value parameter; the moves below take only the subtitle streams and the
    // thumbnail, so info stays usable to the end.
    const MediaFileInfo& info = probed.info;
    SourceEntry entry;
    entry.path = path;
    // Identifies the entry for as long as it lives. Unlike the row index it does not change on a
    // move or delete, and it is not reused.
    entry.serial = nextSerial_++;
    entry.subtitleStreams = std::move(probed.subtitleStreams);
    entry.subtitleFile = probed.subtitleFile;
    const SourceRange range = WholeSourceRange(info);
    entry.duration = range.duration;
    entry.start = range.start;
    entry.end = range.end;
    entry.frameRate = info.frame_rate;
    entry.width = info.width;
    entry.height = info.height;
    entry.thumbnail = std::move(probed.thumbnail);
    entry.shownAspect = probed.shownAspect;
    // SubtitleRowLine takes a whole record, so a temporary one is filled with just the two
    // subtitle fields.
    VideoItemData subtitles;
    subtitles.subtitleStreams = entry.subtitleStreams;
    subtitles.subtitleFile = entry.subtitleFile;
    // Built before the entry is moved into entries_, since it still reads the entry's aspect.
    const QString text = AddedRowText(path, info, settings_, SubtitleRowLine(subtitles, settings_), entry.shownAspect);
    entries_.push_back(std::move(entry));

    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setToolTip(0, RowPhoneReach(range.start, range.end, settings_));
    if (addingMany_)
        pendingRows_.push_back(item);
    else
        list_->addTopLevelItem(item);
    return 1;
}

// Anything that must survive a rebuild, such as loudness and the measured floor, has to be stored
// in the entry, because the records are made afresh each time. The output path is worked out again
// from the current settings.
void SourceList::GetSourceInformation()
{
    // From what adding each file learned: no file is opened here, so a long list costs nothing
    // and nothing can change the rows meanwhile.
    std::vector<VideoItemData> items;
    items.reserve(entries_.size());
    for (const SourceEntry& entry : entries_) {
        VideoItemData record;
        record.width = entry.width;
        record.height = entry.height;
        record.shownAspect = entry.shownAspect;
        record.duration = entry.duration;
        record.frameRate = entry.frameRate;
        record.sourcePath = entry.path;
        record.start = entry.start;
        record.end = entry.end;
        record.outputPath = OutputPathFor(entry.path, settings_);
        record.subtitleStreams = entry.subtitleStreams;
        record.subtitleFile = entry.subtitleFile;
        record.loudness = entry.loudness;
        record.floorKey = entry.floorKey;
        record.floorKbps = entry.floorKbps;
        items.push_back(std::move(record));
    }
    // Replaces the whole array, so references taken from items() end here. The signal comes
    // afterwards, so its receivers see the finished records.
    items_ = std::move(items);
    emit rowsChanged();
}

void SourceList::RefreshListText()
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (!RefreshRow(i))
            break;
    // Changed settings can change the rate keys, so rows whose floor belongs to another key are
    // asked for again.
    MeasureFloors();
}

bool SourceList::RefreshRow(size_t i)
{
    QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(i));
    if (!item || i >= items_.size())
        return false;
    // The note lives only in the entry, not in the record, which is why both arrays are read here.
    const QString note = i < entries_.size() ? entries_[i].note : QString();
    const QString text = RecordRowText(items_[i], GetFileSize(items_[i].sourcePath), settings_);
    const QString reach = RowPhoneReach(items_[i].start, items_[i].end, settings_);
    item->setText(0, note.isEmpty() ? text : text + QStringLiteral("   ") + note);
    item->setToolTip(0, note.isEmpty() ? reach : note + QLatin1Char('\n') + reach);
    return true;
}

void SourceList::MeasureFloors()
{
    std::deque<CoarsestRateMeter::Request> requests;
    for (size_t i = 0; i < items_.size() && i < entries_.size(); ++i) {
        const QString key = CoarsestRateKey(items_[i], settings_);
        // An empty key means there is nothing to ask for this row; an equal key means its floor is
        // already known for these settings.
        if (key.isEmpty() || entries_[i].floorKey == key)
            continue;
        CoarsestRateMeter::Request request;
        request.serial = entries_[i].serial;
        request.key = key;
        request.ask.path = QFile::encodeName(items_[i].sourcePath).toStdString();
        // The size the job will encode at, as it makes the settings' size legal for the codec.
        request.ask.mpeg4 = std::strcmp(videoCodecName(settings_), "mpeg4") == 0;
        const FrameSize size = LegalFrameSize(settings_.frameWidth, settings_.frameHeight, request.ask.mpeg4);
        request.ask.width = size.width;
        request.ask.height = size.height;
        request.ask.frameRate = settings_.frameRate;
        request.ask.start = items_[i].start;
        request.ask.end = items_[i].end;
        requests.push_back(std::move(request));
    }
    // The full set of rows still lacking a floor is handed over each time, in row order, even when
    // it is empty.
    floorMeter_->Replace(std::move(requests));
}

// Finds the row by serial. If the row was deleted while the measurement ran, the loop ends without
// a match and the result is dropped.
void SourceList::TakeFloor(qint64 serial, const QString& key, double kbps)
{
    for (size_t i = 0; i < entries_.size() && i < items_.size(); ++i) {
        if (entries_[i].serial != serial)
            continue;
        // Measured for settings that have changed since: the newer request follows.
        if (CoarsestRateKey(items_[i], settings_) != key)
            return;
        // Written to both arrays: the record serves the text now, and the entry carries the value
        // through the next rebuild. The stored key also stops MeasureFloors from asking again.
        entries_[i].floorKey = items_[i].floorKey = key;
        entries_[i].floorKbps = items_[i].floorKbps = kbps;
        // Only logged, with the setting left as it is: 500 asked and a floor of 620.5 writes the
        // line, a floor of 400 does not.
        if (kbps > settings_.videoBitrate)
            DebugLog(kLogInfo, "%s: no less than %.1f kbps of video at these settings (%d asked)",
                qUtf8Printable(items_[i].sourcePath), kbps, settings_.videoBitrate);
        // Refreshes just this row; RefreshListText would also replace the meter's requests in the
        // middle of taking an answer.
        RefreshRow(i);
        return;
    }
}

// A report without a measurement is ignored, so an earlier result stays.
void SourceList::SetRowLoudness(int row, const LoudnessReport& loudness)
{
    if (row < 0 || row >= count() || !loudness.measured)
        return;
    entries_[static_cast<size_t>(row)].loudness = loudness;
    // items_ can be shorter than entries_ when a row was added since the last rebuild.
    if (static_cast<size_t>(row) < items_.size())
        items_[static_cast<size_t>(row)].loudness = loudness;
    RefreshListText();
}

void SourceList::SetRowNote(int row, const QString& note)
{
    // An unchanged note returns early and spares rewriting every row.
    if (row < 0 || row >= count() || entries_[static_cast<size_t>(row)].note == note)
        return;
    entries_[static_cast<size_t>(row)].note = note;
    RefreshListText();
}

void SourceList::DeleteSelected()
{
    const int k = selectedRow();
    if (k < 0 || k >= count())
        return;
    const int rowsBefore = count();
    // Taking the item out of the tree passes its ownership to the caller, hence the delete.
    delete list_->takeTopLevelItem(k);
    entries_.erase(entries_.begin() + k);
    GetSourceInformation();

    // Deleting the only row closes the preview whatever its status.
    if (rowsBefore == 1 && hooks_.closePreview)
        hooks_.closePreview();
    const int status = hooks_.previewStatus ? hooks_.previewStatus() : 0;
    if ((status == 1 || status == 2) && hooks_.previewIndex) {
        // The index is treated as counted before the deletion. With the preview on row 3, deleting
        // row 1 moves it to 2, deleting row 3 closes it, and deleting row 5 changes nothing.
        const int previewIndex = hooks_.previewIndex();
        if (k == previewIndex) {
            if (hooks_.closePreview)
                hooks_.closePreview();
        } else if (k < previewIndex && hooks_.setPreviewIndex) {
            hooks_.setPreviewIndex(previewIndex - 1);
        }
    }
    repaintWindow();
}

void SourceList::MoveUp()
{
    const int k = selectedRow();
    if (count() == 0 || k < 0 || k == 0)
        return;
    swapRows(k, k - 1);
}

void SourceList::MoveDown()
{
    const int k = selectedRow();
    if (count() == 0 || k < 0 || k >= count() - 1)
        return;
    swapRows(k, k + 1);
}

// Both indices must be existing rows, as MoveUp and MoveDown ensure; the items are used without a
// null check. The items keep their places and exchange texts, while thumbnails follow entries_
// because the delegate looks them up by row.
void SourceList::swapRows(int k, int j)
{
    std::swap(entries_[k], entries_[j]);
    QTreeWidgetItem* rowK = list_->topLevelItem(k);
    QTreeWidgetItem* rowJ = list_->topLevelItem(j);
    const QString textK = rowK->text(0);
    rowK->setText(0, rowJ->text(0));
    rowJ->setText(0, textK);
    // The selection goes with the moved file, so pressing the button again moves the same file
    // further.
    list_->setCurrentItem(rowJ);
    rowJ->setSelected(true);

    const int status = hooks_.previewStatus ? hooks_.previewStatus() : 0;
    if ((status == 1 || status == 2) && hooks_.previewIndex && hooks_.setPreviewIndex) {
        // The preview stays on the same file.
        const int previewIndex = hooks_.previewIndex();
        // Either file may be the one in the preview: moving row 2 up sends a preview on 2 to 1,
        // and a preview on 1 to 2.
        if (previewIndex == k)
            hooks_.setPreviewIndex(j);
        else if (previewIndex == j)
            hooks_.setPreviewIndex(k);
    }
    GetSourceInformation();
    repaintWindow();
}

void SourceList::repaintWindow()
{
    list_->viewport()->update();
    if (mainWindow_)
        mainWindow_->update();
}

// Keeps local paths that are existing files, so folders and web links drop out: two videos and a
// folder give two paths. Whether a file is playable is left to AddFiles.
QStringList SourceList::droppableFiles(const QMimeData* mime) const
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isFile())
            files << path;
    }
    return files;
}

bool SourceList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != list_->viewport())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        // The hint is no part of a layout, so it is resized by hand. Returning false lets the tree
        // handle the resize as well.
        hint_->setGeometry(list_->viewport()->rect());
        list_->setColumnWidth(0, std::max(0, list_->viewport()->width() - kListMargin));
        list_->doItemsLayout();  // row heights follow the wrapped texts
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Enter and move events both derive from QDropEvent, so one cast serves both. A non-null
        // source means the drag began inside this application, and it is refused.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!droppableFiles(drag->mimeData()).isEmpty() && drag->source() == nullptr) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The list of paths is copied into the delayed call, since the event's mime data cannot be
        // relied on after this handler returns.
        const QStringList files = droppableFiles(drop->mimeData());
        if (files.isEmpty() || drop->source() != nullptr) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Add after the drop has finished: the loop pumps messages and may show dialogs.
        QTimer::singleShot(0, this, [this, files] { AddFiles(files); });
        return true;
    }
    default: return QObject::eventFilter(watched, event);
    }
}

}  // namespace velmora
