/*
 * Keeps a working start and end time in seconds, which the slider and the two time edits change
 * and the two still previews follow. LoadItem fills the times before the dialog is shown; the
 * first showEvent then fills the controls and builds both graphs. A slider drag updates the texts
 * while it moves and seeks the previews when it ends, while a typed time is checked and handed to
 * the slider. OnOk is the one place that writes the times to the entry, and done stops the timer
 * and releases the graphs.
 */
#include "preview/movie_editor_dialog.h"

#include "widgets/accessible_names.h"

#include <QEvent>
#include <QKeyEvent>
#include <QFocusEvent>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionFrame>

#include "base/debug_log.h"
#include "platform/media/playback_graph.h"
#include "platform/prompts.h"
#include "preview/media_call_log.h"
#include "preview/range_slider.h"
#include "sources/hms_time.h"
#include "sources/source_entry.h"
#include "ui_movie_editor_dialog.h"

namespace velmora {

namespace {

constexpr int kRefreshPeriodMs = 1000;

// Times are shown in whole seconds, truncated toward zero.
QString TimeText(double seconds) { return FormatHms(static_cast<int>(seconds)); }

// The cast drops any fraction of a unit, so the result is never later than the given time.
ReferenceTime ToReferenceTime(double seconds) { return static_cast<ReferenceTime>(seconds * kUnitsPerSecond); }

// Widens a time edit, when its font and the skin's frame need it, so that a whole "00:00:00"
// shows; the template's width stays the least.
void FitTimeEdit(QLineEdit* edit)
{
    // Applies the style sheet's font and frame first, so that the metrics below measure what will
    // be drawn.
    edit->ensurePolished();
    const QFontMetrics metrics = edit->fontMetrics();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QMargins margins = edit->textMargins();
    // Two pixels of inner margin on each side and one for the cursor, as the edit lays out text.
    const QSize text(metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 4 + 1 + margins.left() + margins.right(),
        metrics.height());
    // The style adds its own frame and padding to the bare text size, which gives the width of the
    // whole edit.
    const int needed = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width();
    if (needed > edit->minimumWidth())
        edit->setFixedWidth(needed);
}

}  // namespace

MovieEditorDialog::MovieEditorDialog(QWidget* mainWindow)
    : QDialog(mainWindow), ui(std::make_unique<Ui::MovieEditorDialog>()), m_mainWindow(mainWindow)
{
    // The skin's rules for secondary dialogs address them by this name.
    setProperty("skin", QStringLiteral("GenDialog"));
    // The child widgets exist only after this call, so naming them and making the connections
    // below must follow it.
    ui->setupUi(this);
    NameControlsForScreenReaders(this);
    // Fixed size, caption and system menu only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowCloseButtonHint);
    for (QFrame* frame : {ui->startFrame, ui->endFrame}) {
        QPalette pal = frame->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        frame->setPalette(pal);
    }

    connect(ui->rangeSlider, &CRangeSlider::rangeChanging, this, &MovieEditorDialog::OnRangeChanging);
    connect(ui->rangeSlider, &CRangeSlider::rangeChanged, this, &MovieEditorDialog::OnRangeChanged);
    connect(ui->minEdit, &QLineEdit::textChanged, this, &MovieEditorDialog::OnMinEditChanged);
    connect(ui->maxEdit, &QLineEdit::textChanged, this, &MovieEditorDialog::OnMaxEditChanged);
    // Return in a time edit applies the typed time at once, as leaving the edit does.
    connect(ui->startEdit, &QLineEdit::returnPressed, this, &MovieEditorDialog::OnStartEditKillFocus);
    connect(ui->endEdit, &QLineEdit::returnPressed, this, &MovieEditorDialog::OnEndEditKillFocus);
    // The filter sees key presses and focus changes of these edits before the edits do;
    // eventFilter needs both.
    ui->startEdit->installEventFilter(this);
    ui->endEdit->installEventFilter(this);
    connect(ui->okButton, &QPushButton::clicked, this, &MovieEditorDialog::OnOk);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    m_refreshTimer.setInterval(kRefreshPeriodMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &MovieEditorDialog::OnRefreshTimer);
}

MovieEditorDialog::~MovieEditorDialog()
{
    // After a normal close done has already released the graphs and this finds nothing to do. It
    // covers a dialog destroyed without closing, while the frames that own the video windows still
    // exist.
    m_refreshTimer.stop();
    m_entry = nullptr;
    ReleaseGraphs();
    m_mainWindow = nullptr;
}

void MovieEditorDialog::LoadItem(int itemIndex, SourceEntry* entry)
{
    m_itemIndex = itemIndex;
    m_entry = entry;
    // Without an entry the times and the path keep their values, and OnOk writes nothing because
    // m_entry is null.
    if (!entry)
        return;
    m_min = 0.0;
    m_max = entry->duration;
    m_start = entry->start;
    m_end = entry->end;
    m_path = entry->path;
}

void MovieEditorDialog::showEvent(QShowEvent* event)
{
    // Only the first show sets things up. As done releases the graphs and a later show does not
    // rebuild them, one dialog object serves one run; EditMovie creates a new one per call.
    if (!m_initialised) {
        m_initialised = true;
        // The skin settles the edits' font and frame only now.
        ensurePolished();
        for (QLineEdit* edit : {ui->minEdit, ui->startEdit, ui->endEdit, ui->maxEdit})
            FitTimeEdit(edit);
        InitDialog();
    }
    QDialog::showEvent(event);
}

void MovieEditorDialog::InitDialog()
{
    ui->rangeSlider->SetBounds(m_min, m_max);
    ui->rangeSlider->SetSelection(m_start, m_end);

    ui->minEdit->setText(TimeText(m_min));
    ui->startEdit->setText(TimeText(m_start));
    ui->endEdit->setText(TimeText(m_end));
    ui->maxEdit->setText(TimeText(m_max));
    ShowLength();

    m_refreshTimer.start();
    BuildPreviews();
}

void MovieEditorDialog::ShowLength() { ui->lengthLabel->setText(tr("Length:  %1").arg(TimeText(m_end - m_start))); }

// When a step fails, the graph it worked on stays in its pointer and the timer keeps calling it. A
// failure of the start preview leaves the end preview null, so users of either pointer must test
// it.
void MovieEditorDialog::BuildPreviews()
{
    ReleaseGraphs();

    m_startPreview = std::make_unique<PlaybackGraph>();
    if (!BuildPreview(*m_startPreview, ui->startFrame, "start preview"))
        return;
    m_endPreview = std::make_unique<PlaybackGraph>();
    if (!BuildPreview(*m_endPreview, ui->endFrame, "end preview"))
        return;

    // Both graphs render the same path, so the answer of the start graph is used for both.
    const HResult seekable = m_startPreview->CheckCapabilities(kCanSeekAbsolute);
    LogMediaCall(seekable, "CheckCapabilities(AM_SEEKING_CanSeekAbsolute) of start preview in BuildPreviews");
    // A success code other than kHrOk also counts as not seekable. OK and Cancel stay enabled, and
    // the times loaded from the entry stay as they are.
    if (seekable != kHrOk) {
        for (QWidget* w : {static_cast<QWidget*>(ui->rangeSlider), static_cast<QWidget*>(ui->startEdit),
                 static_cast<QWidget*>(ui->minEdit), static_cast<QWidget*>(ui->maxEdit),
                 static_cast<QWidget*>(ui->endEdit)})
            w->setEnabled(false);
        ui->lengthLabel->setText(tr("It's not seekable"));
    }

    LogMediaCall(m_startPreview->SetWindowPosition(0, 0, ui->startFrame->width(), ui->startFrame->height()),
        "SetWindowPosition(rc.left, rc.top, width, height) of start preview in BuildPreviews");
    LogMediaCall(m_endPreview->SetWindowPosition(0, 0, ui->endFrame->width(), ui->endFrame->height()),
        "SetWindowPosition(rc.left, rc.top, width, height) of end preview in BuildPreviews");

    LogMediaCall(m_startPreview->StopWhenReady(), "StopWhenReady() of start preview in BuildPreviews");
    // StopWhenReady lets a graph queue the picture at its position and then stop. The end graph is
    // therefore positioned before its call below; the start graph, positioned after its own call,
    // gets the next one from the refresh timer.
    ReferenceTime endPos = ToReferenceTime(m_end);
    LogMediaCall(m_endPreview->SetPositions(&endPos, kAbsolutePositioning, nullptr, kNoPositioning),
        "SetPositions(end) of end preview in BuildPreviews");
    ReferenceTime startPos = ToReferenceTime(m_start);
    LogMediaCall(m_startPreview->SetPositions(&startPos, kAbsolutePositioning, nullptr, kNoPositioning),
        "SetPositions(start) of start preview in BuildPreviews");
    LogMediaCall(m_endPreview->StopWhenReady(), "StopWhenReady() of end preview in BuildPreviews");
    update();
}

bool MovieEditorDialog::BuildPreview(PlaybackGraph& graph, QFrame* frame, const char* name)
{
    const QByteArray what = QByteArray(" of ") + name + " in BuildPreview";
    // The joined text is a temporary that lives until the LogMediaCall expression ends, so the
    // pointer is valid for the whole call.
    auto log = [&](HResult hr, const char* call) { LogMediaCall(hr, (QByteArray(call) + what).constData()); };

    const HResult rendered = graph.RenderFile(m_path);
    log(rendered, "RenderFile(path)");
    // The message does not end the building; only a failing put_MessageDrain below does.
    if (rendered == kHrVideoNotRendered)
        prompts().message(this, tr("Can't play this file. Please install appropriate decoder."));

    const HResult drain = graph.put_MessageDrain(frame);
    log(drain, "put_MessageDrain(frame)");
    if (Failed(drain)) {
        prompts().message(this, tr("This is an audio-only or MIDI file!"));
        return false;
    }
    // The frame is told about graph events and ignores them.
    log(graph.SetNotifyWindow(frame), "SetNotifyWindow(frame, WM_GRAPHNOTIFY, 0)");
    // The window stays hidden while its style and owner change, so it does not flash up as a
    // separate top-level window. It is shown once it belongs to the frame.
    log(graph.put_Visible(false), "put_Visible(OAFALSE)");
    log(graph.put_WindowStyle(kVideoWindowStyle), "put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)");
    log(graph.put_Owner(frame), "put_Owner(frame)");
    log(graph.put_Visible(true), "put_Visible(OATRUE)");
    log(graph.SetWindowForeground(-1), "SetWindowForeground(-1)");
    return true;
}

void MovieEditorDialog::ReleaseGraphs()
{
    // Events are turned off and the window is hidden and taken from its frame before the graph is
    // destroyed. Null pointers are skipped, so this may run repeatedly: before building, in done
    // and in the destructor.
    for (std::unique_ptr<PlaybackGraph>* graph : {&m_startPreview, &m_endPreview}) {
        if (!*graph)
            continue;
        (*graph)->SetNotifyWindow(nullptr);
        (*graph)->put_Visible(false);
        (*graph)->put_Owner(nullptr);
        graph->reset();
    }
}

void MovieEditorDialog::SeekAndCue(PlaybackGraph* graph, double seconds, const char* name)
{
    // The end graph is null when building stopped at the start preview, yet the slider can still
    // report changes.
    if (!graph)
        return;
    ReferenceTime pos = ToReferenceTime(seconds);
    LogMediaCall(graph->SetPositions(&pos, kAbsolutePositioning, nullptr, kNoPositioning),
        (QByteArray("SetPositions() of ") + name + " in OnRangeChanged").constData());
    LogMediaCall(graph->StopWhenReady(), (QByteArray("StopWhenReady() of ") + name + " in OnRangeChanged").constData());
}

// Cues both graphs again at the position they hold, once per refresh period, without seeking.
// Either may be null.
void MovieEditorDialog::OnRefreshTimer()
{
    if (m_endPreview)
        LogMediaCall(m_endPreview->StopWhenReady(), "StopWhenReady() of end preview in OnTimer");
    if (m_startPreview)
        LogMediaCall(m_startPreview->StopWhenReady(), "StopWhenReady() of start preview in OnTimer");
    update();
}

// Runs while a thumb moves. Only the numbers and texts follow here; the slower seek waits for
// OnRangeChanged, which uses the part remembered in m_lastPart.
void MovieEditorDialog::OnRangeChanging(int part)
{
    ui->rangeSlider->GetSelection(m_start, m_end);
    // setText also clears the edit's modified flag, so a half-typed time is dropped and the next
    // Enter no longer counts as taking it.
    ui->startEdit->setText(TimeText(m_start));
    ui->endEdit->setText(TimeText(m_end));
    m_lastPart = part;
    ShowLength();
}

void MovieEditorDialog::OnRangeChanged()
{
    ui->rangeSlider->GetSelection(m_start, m_end);
    // Moving the left thumb seeks only the start preview, the right one only the end preview, and
    // both together seek both. While m_lastPart is still -1 nothing is seeked.
    if (m_lastPart == CRangeSlider::kLeftThumb || m_lastPart == CRangeSlider::kBothThumbs)
        SeekAndCue(m_startPreview.get(), m_start, "start preview");
    if (m_lastPart == CRangeSlider::kRightThumb || m_lastPart == CRangeSlider::kBothThumbs)
        SeekAndCue(m_endPreview.get(), m_end, "end preview");
}

bool MovieEditorDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter takes a time just typed and stays; Enter once it is taken accepts the editor.
    if (event->type() == QEvent::KeyPress && (watched == ui->startEdit || watched == ui->endEdit)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* edit = static_cast<QLineEdit*>(watched);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && edit->isModified()) {
            // An accepted time is not written back to the edit, so nothing else clears the flag.
            // Left set, it would make the second Enter take the time again instead of accepting
            // the dialog.
            edit->setModified(false);
            if (watched == ui->startEdit)
                OnStartEditKillFocus();
            else
                OnEndEditKillFocus();
            // Consuming the key keeps it from the edit and from the dialog's default button, so
            // the editor stays open.
            return true;
        }
    }
    // A time is taken when its edit loses the focus. A context menu of the edit is not a loss,
    // and once the dialog is closing nothing is asked any more.
    if (event->type() == QEvent::FocusOut && !m_closing &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == ui->startEdit)
            OnStartEditKillFocus();
        else if (watched == ui->endEdit)
            OnEndEditKillFocus();
    }
    // Focus changes are passed on even after a time was taken, because the edit needs them for its
    // cursor and selection.
    return QDialog::eventFilter(watched, event);
}

void MovieEditorDialog::OnStartEditKillFocus()
{
    const int v = ParseHms(ui->startEdit->text());
    // -1 is the parser's answer for unusable text. The typed value is whole seconds and the limits
    // may have fractions: with an end of 20.5, 20 is accepted and 21 refused. A start equal to the
    // end passes here and is caught in OnOk.
    if (v != -1 && v >= m_min && v <= m_end && v <= m_max) {
        m_start = v;
        ui->rangeSlider->SetSelection(m_start, m_end);
        ShowLength();
        return;
    }
    // The old time goes back before the message appears: if the message takes the focus, the
    // edit's FocusOut runs this method again on whatever text it then holds.
    ui->startEdit->setText(TimeText(m_start));
    prompts().message(this, tr("Error time!"), QMessageBox::Information);
}

void MovieEditorDialog::OnEndEditKillFocus()
{
    const int v = ParseHms(ui->endEdit->text());
    // With a start of 10.5, a typed 10 is refused and 11 accepted, up to the duration in m_max.
    if (v != -1 && v >= m_start && v <= m_max) {
        m_end = v;
        ui->rangeSlider->SetSelection(m_start, m_end);
        ShowLength();
        return;
    }
    ui->endEdit->setText(TimeText(m_end));
    prompts().message(this, tr("Error time!"), QMessageBox::Information);
}

// Min and Max are shown for reference only: any change is put back at once (setting the same
// text again emits nothing, so this does not repeat).
void MovieEditorDialog::OnMinEditChanged() { ui->minEdit->setText(TimeText(m_min)); }

void MovieEditorDialog::OnMaxEditChanged() { ui->maxEdit->setText(TimeText(m_max)); }

void MovieEditorDialog::OnOk()
{
    // An empty range converts nothing; a reversed one (the slider's Shift+arrow keys can make it)
    // would give a negative length. Both close as Cancel and leave the entry as it was.
    if (m_start == m_end) {
        prompts().message(this, tr("Start time = End time!"));
        reject();
        return;
    }
    if (m_start > m_end) {
        prompts().message(this, tr("Start time > End time!"));
        reject();
        return;
    }
    // Written just before accept, so no other way out of the dialog touches the entry.
    if (m_entry) {
        m_entry->start = m_start;
        m_entry->end = m_end;
    }
    accept();
}

void MovieEditorDialog::done(int result)
{
    // Set before the dialog hides: hiding takes the focus from an edit, and eventFilter would
    // otherwise check its text and perhaps show a message during closing.
    m_closing = true;
    // The timer stops before the graphs go, and the graphs go while the frames are still there to
    // give up their video windows.
    m_refreshTimer.stop();
    ReleaseGraphs();
    QDialog::done(result);
}

// Also returns false when OK was pressed on an empty or reversed range, since OnOk then rejects.
bool EditMovie(QWidget* mainWindow, int itemIndex, SourceEntry* entry)
{
    MovieEditorDialog dialog(mainWindow);
    dialog.LoadItem(itemIndex, entry);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace velmora
