/*
 * Plays one row of a source list in a video window laid over a screen widget, steered by a
 * play/pause button, a stop button and a slider. The play button loads the row with
 * PreparePreview, reads the duration with ResetPosition, then runs the graph and a timer that
 * moves the slider and the time label. m_PreviewStatus links the parts: it decides what the play
 * button does and whether the screen paints the back buffer, which holds a paused picture or the
 * background. ClosePreview undoes a load and must run before the next one.
 */
#include "preview/preview_player.h"

#include "preview/subtitle_overlay.h"

#include <QEvent>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QThread>

#include "base/debug_log.h"
#include "widgets/image_button.h"
#include "base/private_temp_folder.h"
#include "platform/app_paths.h"
#include "platform/media/media_detector.h"
#include "platform/media/media_file.h"
#include "platform/media/playback_graph.h"
#include "platform/prompts.h"
#include "preview/media_call_log.h"
#include "sources/hms_time.h"
#include "sources/media_probing.h"

namespace velmora {

namespace {

constexpr int kPositionTimerMs = 100;
constexpr int kStopSettleMs = 200;

// One picture for all three states of the button.
void SetButtonPicture(CImageButton* button, const QImage& picture, QColor key)
{
    // A null picture leaves the button as it is, so the play and pause states can change before
    // SetButtonImages has supplied any pictures.
    if (button && !picture.isNull())
        button->SetStateBitmaps(picture, key, picture, key, picture, key);
}

}  // namespace

PreviewPlayer::PreviewPlayer(const PreviewControls& controls, PreviewListAccess list, QObject* parent)
    : QObject(parent), m_controls(controls), m_list(std::move(list))
{
    m_timer.setInterval(kPositionTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &PreviewPlayer::ReadMediaPosition);

    // The screen, the slider and both buttons may each be null; the player then works without that
    // control.
    if (m_controls.screen)
        m_controls.screen->installEventFilter(this);
    if (m_controls.slider) {
        m_controls.slider->installEventFilter(this);
        // actionTriggered comes from the user's own actions and not from setValue, so the timer
        // moving the slider does not cause a seek.
        connect(m_controls.slider, &QAbstractSlider::actionTriggered, this, &PreviewPlayer::OnSliderAction);
    }
    if (m_controls.playButton)
        connect(m_controls.playButton, &QAbstractButton::clicked, this, &PreviewPlayer::OnBtnPlayPreview);
    if (m_controls.stopButton)
        connect(m_controls.stopButton, &QAbstractButton::clicked, this, &PreviewPlayer::OnBtnStopPreview);
}

PreviewPlayer::~PreviewPlayer() { ClosePreview(); }

void PreviewPlayer::SetUpControls()
{
    if (QSlider* slider = m_controls.slider) {
        // The slider counts percent of the duration, not time, so one step in a 200-second file is
        // two seconds.
        slider->setRange(0, 100);
        slider->setTickInterval(5);
        slider->setPageStep(5);
    }
    ShowPlayPictures();
    if (m_controls.stopButton)
        m_controls.stopButton->SetTip(tr("Stop"));
    DrawPreviewScreenBackground();
}

QString PreviewPlayer::SnapshotPath()
{
    const std::string folder = PrivateTempFolder();
    // No separator is added, so the folder must already end with one. An empty result tells
    // TakeSnapshot that there is nowhere to write.
    return folder.empty() ? QString() : QString::fromStdString(folder) + QStringLiteral("pause.bmp");
}

// --- Loading ---------------------------------------------------------------------------------

void PreviewPlayer::PreparePreview()
{
    // Takes the old graph, its connection and its event filter away first, so that no more than
    // one preview exists at a time.
    ClosePreview();

    const int selected = m_list.firstSelectedRow ? m_list.firstSelectedRow() : -1;
    if (selected >= 0) {
        m_previewIndex = selected;
    } else if (!m_list.rowCount || m_list.rowCount() == 0) {
        // With an empty list no graph is made, and the methods that use m_graph test it for null.
        m_previewIndex = -1;
        return;
    } else {
        // Rows exist but none is selected, so the first one is taken.
        m_previewIndex = 0;
        if (m_list.clearHotItem)
            m_list.clearHotItem();
    }

    m_strPreviewFile = m_list.sourcePath ? m_list.sourcePath(m_previewIndex) : QString();
    DebugLog(kLogInfo, "Current preview item %d", m_previewIndex);

    m_graph = std::make_unique<PlaybackGraph>();
    LogMediaCall(kHrOk, "CoCreateInstance(CLSID_FilterGraph) m_pGBPreview in PreparePreview");
    // The preview shows the subtitles the file will get. The overlay lives as long as the
    // graph's decoding thread, which alone calls it.
    const QString subtitles = m_list.burnedSubtitles ? m_list.burnedSubtitles(m_previewIndex) : QString();
    // Without an overlay the graph gets no callback. The lambda holds its own shared pointer,
    // which keeps the overlay alive after this method returns.
    if (std::shared_ptr<SubtitleOverlay> overlay = SubtitleOverlay::Create(subtitles, m_strPreviewFile))
        m_graph->setPictureOverlay([overlay](QImage& image, ReferenceTime time, ReferenceTime fileStart) {
            overlay->Draw(image, time, fileStart);
        });

    const HResult rendered = m_graph->RenderFile(m_strPreviewFile);
    LogMediaCall(rendered, "m_pGBPreview->RenderFile(m_strPreviewFile) in PreparePreview");
    // Loading goes on after the message, since the sound may still be playable.
    if (rendered == kHrVideoNotRendered)
        prompts().message(m_controls.mainWindow, tr("Can't play this file. Please install appropriate decoder."));

    // A second reader of the same file, apart from the playing graph; TakeSnapshot gets its still
    // pictures from it.
    m_detector = std::make_unique<MediaDetector>();
    LogMediaCall(
        m_detector->put_Filename(m_strPreviewFile), "m_pMDPreview->put_Filename(m_strPreviewFile) in PreparePreview");

    // Cleared first, so that values GetFileInfo does not fill in are zero and not left over from
    // the previous file.
    m_hasVideo = m_hasAudio = m_videoWidth = m_videoHeight = 0;
    const int info = GetFileInfo(
        m_strPreviewFile, nullptr, nullptr, &m_hasVideo, &m_hasAudio, &m_videoWidth, &m_videoHeight, nullptr);
    LogMediaCall(info, "GetFileInfo in PreparePreview");

    const HResult drain = m_graph->put_MessageDrain(m_controls.mainWindow);
    LogMediaCall(drain, "m_pVWPreview->put_MessageDrain((OAHWND)m_hWnd) in PreparePreview");
    // The graph is kept and can still be run, but its events are not connected. The end of play is
    // then noticed only by ReadMediaPosition.
    if (Failed(drain))
        return;

    LogMediaCall(m_graph->SetNotifyWindow(m_controls.mainWindow),
        "m_pMEPreview->SetNotifyWindow((OAHWND)m_hWnd, WM_GRAPHNOTIFY, 0) in PreparePreview");
    connect(m_graph.get(), &PlaybackGraph::graphNotify, this, &PreviewPlayer::OnGraphNotify);

    // A file without video needs no window. m_videoWindow stays null, and the code that centres,
    // paints or refreshes it tests for that.
    if (!m_hasVideo)
        return;

    // The window is hidden while it gets its style, owner and size, and is shown only when it lies
    // in place over the screen.
    LogMediaCall(m_graph->put_Visible(false), "m_pVWPreview->put_Visible(OAFALSE) in PreparePreview");
    LogMediaCall(
        m_graph->put_WindowStyle(kWindowStyleChild), "m_pVWPreview->put_WindowStyle(WS_CHILD) in PreparePreview");
    LogMediaCall(m_graph->put_Owner(m_controls.screen),
        "m_pVWPreview->put_Owner((OAHWND)m_Screen.GetSafeHwnd()) in PreparePreview");
    m_videoWindow = m_graph->videoWindow();
    // The filter lets this player paint the back buffer on the video window, which covers the
    // screen even when nothing plays.
    if (m_videoWindow)
        m_videoWindow->installEventFilter(this);
    CenterVideo();
    LogMediaCall(m_graph->put_Visible(true), "m_pVWPreview->put_Visible(OATRUE) in PreparePreview");
    LogMediaCall(m_graph->SetWindowForeground(-1), "m_pVWPreview->SetWindowForeground(-1) in PreparePreview");

    const HResult seek = m_graph->CheckCapabilities(kCanSeekAbsolute);
    LogMediaCall(seek, "m_pMSPreview->CheckCapabilities(AM_SEEKING_CanSeekAbsolute) in PreparePreview");
    // Only kHrOk counts as seekable. ResetPosition reads this flag again, so it must run after
    // PreparePreview.
    m_seekable = seek == kHrOk;
    if (m_controls.slider)
        m_controls.slider->setEnabled(m_seekable);
    if (!m_seekable && m_controls.timeLabel)
        m_controls.timeLabel->setText(tr("Can't be seeked!"));
}

// Gives the video window the whole area of the screen, once while loading and again when the
// screen is resized. Without a graph, video window or screen it does nothing.
void PreviewPlayer::CenterVideo()
{
    if (!m_graph || !m_videoWindow || !m_controls.screen)
        return;
    const QRect rc = m_controls.screen->rect();
    LogMediaCall(m_graph->SetWindowPosition(rc.left(), rc.top(), rc.width(), rc.height()),
        "m_pVWPreview->SetWindowPosition(rc.left, rc.top, width, height) in CenterVideo");
}

void PreviewPlayer::ResetPosition()
{
    if (m_controls.slider)
        m_controls.slider->setValue(0);
    if (m_controls.timeLabel)
        m_controls.timeLabel->setText(QStringLiteral("00:00:00"));
    m_duration = 0;
    // Starts as a failure, so that a missing graph ends up as not seekable below.
    HResult hr = kHrPointer;
    if (m_graph) {
        hr = m_graph->GetDuration(&m_duration);
        LogMediaCall(hr, "m_pMSPreview->GetDuration(&m_Duration) in ResetPosition");
    }
    const bool usable = m_graph && Succeeded(hr) && m_seekable;
    if (m_controls.slider)
        m_controls.slider->setEnabled(usable);
    if (!usable && m_controls.timeLabel)
        m_controls.timeLabel->setText(tr("Can't be seeked!"));
}

// --- Graph state -----------------------------------------------------------------------------

void PreviewPlayer::StartPreview()
{
    if (m_graph)
        LogMediaCall(m_graph->Run(), "m_pMCPreview->Run() in StartPreview");
    // The status changes even without a graph. From here on the paint filter leaves both windows
    // to their own painting.
    m_PreviewStatus = kPlaying;
    RefreshScreen();
}

void PreviewPlayer::PausePreview()
{
    if (m_graph && m_PreviewStatus == kPlaying)
        LogMediaCall(m_graph->Pause(), "m_pMCPreview->Pause() in PausePreview");
    m_PreviewStatus = kPaused;
    RefreshScreen();
}

void PreviewPlayer::StopPreview()
{
    // A graph already stopped is left alone. OnBtnPlayPreview calls this right after loading, when
    // the status is kStopped, so there it only refreshes the screen.
    if (m_graph && m_PreviewStatus != kStopped)
        LogMediaCall(m_graph->Stop(), "m_pMCPreview->Stop() in StopPreview");
    m_PreviewStatus = kStopped;
    RefreshScreen();
}

void PreviewPlayer::StartTimer()
{
    StopTimer();
    m_timer.start();
}

void PreviewPlayer::StopTimer()
{
    if (m_timer.isActive())
        m_timer.stop();
}

// --- Buttons ---------------------------------------------------------------------------------

void PreviewPlayer::OnBtnPlayPreview()
{
    // One button serves three states: when stopped it loads and plays, and otherwise
    // OnBtnPausePreview pauses a playing preview or resumes a paused one.
    if (m_PreviewStatus != kStopped) {
        OnBtnPausePreview();
        return;
    }
    // A click with no row selected does nothing, although PreparePreview by itself would fall back
    // to the first row.
    if (!m_list.firstSelectedRow || m_list.firstSelectedRow() < 0)
        return;

    PreparePreview();
    // Follows the load because it needs the new graph, and precedes the timer because
    // ReadMediaPosition compares each position with the duration read here.
    ResetPosition();
    StopPreview();
    DebugLog(kLogInfo, "Click preview play button in OnBtnPlayPreview");
    StartPreview();
    StartTimer();
    ShowPausePictures();
}

void PreviewPlayer::OnBtnPausePreview()
{
    DebugLog(kLogInfo, "m_PreviewStatus=%d, Click preview pause button in OnBtnPausePreview", m_PreviewStatus);
    // Resuming keeps the loaded graph and its position; nothing is prepared again.
    if (m_PreviewStatus == kPaused) {
        StartPreview();
        StartTimer();
        ShowPausePictures();
        return;
    }
    StopTimer();
    PausePreview();
    ShowPlayPictures();
    // Comes after the pause, so the position it reads no longer moves and the status already lets
    // the screen paint the picture.
    TakeSnapshot();
}

void PreviewPlayer::OnBtnStopPreview()
{
    // ClosePreview relies on this early return when there is no graph, and sets the status itself
    // afterwards.
    if (!m_graph)
        return;

    StopTimer();
    StopPreview();
    m_previewIndex = -1;

    long state = kStateStopped;
    // Gives the graph up to 500 ms to finish stopping before it is sent back to the start.
    LogMediaCall(m_graph->GetState(500, &state), "m_pMCPreview->GetState(500, &state) in OnBtnStopPreview");
    ReferenceTime start = 0;
    LogMediaCall(m_graph->SetPositions(&start, kAbsolutePositioning, nullptr, kNoPositioning),
        "m_pMSPreview->SetPositions(0) in OnBtnStopPreview");
    LogMediaCall(m_graph->StopWhenReady(), "m_pMCPreview->StopWhenReady() in OnBtnStopPreview");

    // The timer is already off, so this call brings the slider and the time label back to the
    // start.
    ReadMediaPosition();
    ShowPlayPictures();

    // Let the graph settle on its first picture before the background goes up.
    QThread::msleep(kStopSettleMs);
    // Replaces a paused picture that may still be in the back buffer.
    DrawPreviewScreenBackground();
    if (m_controls.mainWindow)
        m_controls.mainWindow->update();
    RefreshScreen();
}

void PreviewPlayer::SetButtonImages(const QImage& play, const QImage& pause, QColor key)
{
    // Only stores the pictures; the button changes at the next ShowPlayPictures or
    // ShowPausePictures.
    m_playImage = play;
    m_pauseImage = pause;
    m_imageKey = key;
}

void PreviewPlayer::ShowPlayPictures()
{
    SetButtonPicture(m_controls.playButton, m_playImage, m_imageKey);
    if (m_controls.playButton)
        m_controls.playButton->SetTip(tr("Play"));
}

void PreviewPlayer::ShowPausePictures()
{
    SetButtonPicture(m_controls.playButton, m_pauseImage, m_imageKey);
    if (m_controls.playButton)
        m_controls.playButton->SetTip(tr("Pause"));
}

// --- Position --------------------------------------------------------------------------------

void PreviewPlayer::ReadMediaPosition()
{
    if (!m_graph)
        return;
    ReferenceTime pos = 0;
    LogMediaCall(m_graph->GetCurrentPosition(&pos), "m_pMSPreview->GetCurrentPosition(&pos) in ReadMediaPosition");
    // Multiplying before dividing keeps the percentage in whole numbers: 30 seconds of 120 give
    // 25, while dividing first would give 0. An unknown duration of 0 is kept out of the division.
    if (m_controls.slider)
        m_controls.slider->setValue(m_duration != 0 ? static_cast<int>(pos * 100 / m_duration) : 0);

    // The end is reached: the graph is stopped, sent back to the start and cued there, and the
    // slider follows. The timer stops first, so no further tick arrives for a finished preview.
    if (pos == m_duration) {
        StopTimer();
        StopPreview();
        ReferenceTime start = 0;
        LogMediaCall(m_graph->SetPositions(&start, kAbsolutePositioning, nullptr, kNoPositioning),
            "m_pMSPreview->SetPositions(0) in ReadMediaPosition");
        LogMediaCall(m_graph->StopWhenReady(), "m_pMCPreview->StopWhenReady() in ReadMediaPosition");
        if (m_controls.slider)
            m_controls.slider->setValue(0);
        UpdatePosition(0);
    } else {
        UpdatePosition(pos);
    }
}

void PreviewPlayer::UpdatePosition(ReferenceTime pos)
{
    if (!m_graph)
        return;
    // Zero doubles as a request to ask the graph for its position. If the graph cannot tell, the
    // label keeps its old text.
    if (pos == 0) {
        const HResult hr = m_graph->GetCurrentPosition(&pos);
        if (Failed(hr))
            return;
    }
    // Whole-number division drops the fraction, so 12.9 seconds are shown as 12.
    if (m_controls.timeLabel)
        m_controls.timeLabel->setText(FormatHms(static_cast<int>(pos / kUnitsPerSecond)));
}

// Seeks to the slider's place for each action of a scroll. The first action pauses the graph and
// the end code brings back the state it had before; m_tracking is true between scrolls and false
// during one.
void PreviewPlayer::HandleTrackbar(int scrollCode)
{
    if (!m_graph)
        return;
    // sliderPosition is read because actionTriggered is sent before the slider's value has
    // changed.
    const int p = m_controls.slider ? m_controls.slider->sliderPosition() : 0;

    // Only the first action of a scroll saves the state. Saving it again would record the pause
    // made here, and play would not resume at the end.
    if (m_tracking) {
        m_savedState = kStateStopped;
        LogMediaCall(m_graph->GetState(10, &m_savedState), "m_pMCPreview->GetState(10, &state) in HandleTrackbar");
        m_tracking = false;
        LogMediaCall(m_graph->Pause(), "m_pMCPreview->Pause() in HandleTrackbar");
    }

    // The reverse of the percentage in ReadMediaPosition: 25 on the slider of a 120-second file
    // gives 30 seconds.
    ReferenceTime newPos = m_duration * p / 100;
    LogMediaCall(m_graph->SetPositions(&newPos, kAbsolutePositioning, nullptr, kNoPositioning),
        "m_pMSPreview->SetPositions(&pos, AM_SEEKING_AbsolutePositioning, NULL, AM_SEEKING_NoPositioning) in "
        "HandleTrackbar");

    if (scrollCode == kEndTrack) {
        // A graph that was paused before the scroll needs no call, as it is still paused.
        if (m_savedState == kStateStopped)
            LogMediaCall(m_graph->Stop(), "m_pMCPreview->Stop() in HandleTrackbar");
        else if (m_savedState == kStateRunning)
            LogMediaCall(m_graph->Run(), "m_pMCPreview->Run() in HandleTrackbar");
        m_tracking = true;
    }

    UpdatePosition(newPos);

    // While paused the screen shows the back buffer and not the video, so a new still is needed to
    // show the new position.
    if (m_PreviewStatus == kPaused)
        TakeSnapshot();
}

// The slider's actions as horizontal scroll codes. A drag or a held button ends with the end
// code when the mouse is released; a key or wheel step ends at once.
void PreviewPlayer::OnSliderAction(int action)
{
    // HandleTrackbar treats only the end code differently; the other codes all lead to the same
    // seek.
    int code = kThumbTrack;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = kLineDown; break;
    case QAbstractSlider::SliderSingleStepSub: code = kLineUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = kPageDown; break;
    case QAbstractSlider::SliderPageStepSub: code = kPageUp; break;
    case QAbstractSlider::SliderToMinimum: code = kTop; break;
    case QAbstractSlider::SliderToMaximum: code = kBottom; break;
    default: code = kThumbTrack; break;
    }
    // A key step thus makes two calls: this one pauses and seeks, and the end code below seeks to
    // the same place and restores the state.
    HandleTrackbar(code);
    if (m_sliderMouseDown)
        m_endTrackPending = true;
    else
        HandleTrackbar(kEndTrack);
}

// --- Snapshot and screen ---------------------------------------------------------------------

void PreviewPlayer::TakeSnapshot()
{
    if (!m_graph || !m_detector)
        return;
    const QString path = SnapshotPath();
    if (path.isEmpty())
        return;
    // With the old file gone, a failed write makes the load below fail too, and the previous
    // position's picture is not taken for the new one.
    QFile::remove(path);

    ReferenceTime now = 0;
    LogMediaCall(m_graph->GetCurrentPosition(&now), "m_pMSPreview->GetCurrentPosition(&rtNow) in TakeSnapshot");
    // Turns 100-nanosecond units into seconds: 300000000 becomes 30.0.
    LogMediaCall(m_detector->WriteBitmapBits(now * 0.0000001, m_videoWidth, m_videoHeight, path),
        "m_pMDPreview->WriteBitmapBits(rtNow, width, height, pause.bmp) in TakeSnapshot");
    if (LoadIntoBackBuffer(path, true))
        RefreshScreen();
}

bool PreviewPlayer::LoadIntoBackBuffer(const QString& path, bool keepShape)
{
    const QImage picture(path);
    // Returns before anything is changed, so a failed load keeps the old buffer and its source.
    if (picture.isNull() || !m_controls.screen)
        return false;
    // Drawn again at the new size when the screen grows or shrinks with the window.
    m_backBufferSource = path;
    m_backBufferKeepsShape = keepShape;
    QPixmap buffer(m_controls.screen->size());
    // Black fills the parts of the screen that a picture of another shape leaves free.
    buffer.fill(Qt::black);
    QPainter painter(&buffer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A paused picture keeps its shape, as the playing one does in the video window.
    const QRect place = keepShape
        ? media::placeInBox(static_cast<double>(picture.width()) / picture.height(), buffer.size())
        : buffer.rect();
    painter.drawImage(place, picture);
    // Painting must end before the pixmap is assigned, because the two pixmaps then share their
    // data.
    painter.end();
    m_backBuffer = buffer;
    return true;
}

void PreviewPlayer::DrawPreviewScreenBackground()
{
    const QString path = programFile(QStringLiteral("ScreenBackground.bmp"));
    // The background is stretched over the whole screen instead of keeping its shape.
    const bool loaded = LoadIntoBackBuffer(path, false);
    // The loader only says yes or no, so the code for the log is worked out here: a file that
    // exists but cannot be read counts as a failure, any other as not found.
    const HResult hr = loaded ? kHrOk : (QFile::exists(path) ? kHrFail : kHrFileNotFound);
    DebugLog(loaded ? kLogInfo : kLogWarn, "hr=%d load screen background bmp in DrawPreviewScreenBackground!",
        static_cast<int>(hr));
    if (loaded)
        RefreshScreen();
}

void PreviewPlayer::RefreshScreen()
{
    // Both are refreshed because the video window covers the screen and paints the same buffer.
    // update only queues the painting, which eventFilter then handles.
    if (m_controls.screen)
        m_controls.screen->update();
    if (m_videoWindow)
        m_videoWindow->update();
}

void PreviewPlayer::PaintBackBuffer(QWidget* target)
{
    QPainter painter(target);
    // The video window lies over the screen at (0, 0); both show the same part of the buffer.
    painter.drawPixmap(QPoint(0, 0), m_backBuffer);
}

bool PreviewPlayer::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_controls.screen) {
        // While nothing plays the screen shows the back buffer; then its own frame.
        if (type == QEvent::Paint && m_PreviewStatus != kPlaying && !m_backBuffer.isNull())
            PaintBackBuffer(m_controls.screen);
        else if (type == QEvent::Resize) {
            // The video window is fitted first; the buffer is then loaded again from its file, so
            // that it is scaled from the full picture and not from an already scaled one.
            CenterVideo();
            if (!m_backBufferSource.isEmpty() && LoadIntoBackBuffer(m_backBufferSource, m_backBufferKeepsShape))
                RefreshScreen();
        }
    } else if (watched == m_videoWindow.data()) {
        // The video window covers the screen; while not playing it shows the back buffer too.
        if (type == QEvent::Paint && m_PreviewStatus != kPlaying && !m_backBuffer.isNull()) {
            PaintBackBuffer(m_videoWindow);
            // Ends the event here, so the window's own painting cannot cover the buffer. The
            // screen's paint event is passed on instead.
            return true;
        }
    } else if (watched == m_controls.slider) {
        if (type == QEvent::MouseButtonPress) {
            m_sliderMouseDown = true;
        } else if (type == QEvent::MouseButtonRelease) {
            m_sliderMouseDown = false;
            // A press and release without any slider action started no scroll, so no end code is
            // sent for it.
            if (m_endTrackPending) {
                m_endTrackPending = false;
                HandleTrackbar(kEndTrack);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- Events and closing ----------------------------------------------------------------------

void PreviewPlayer::OnGraphNotify()
{
    if (!m_graph)
        return;
    long code = 0;
    std::intptr_t p1 = 0;
    std::intptr_t p2 = 0;
    // The timeout of 0 means no waiting: the loop takes the events already queued and ends when
    // GetEvent fails on an empty queue.
    while (m_graph && Succeeded(m_graph->GetEvent(&code, &p1, &p2, 0))) {
        PlaybackGraph* graph = m_graph.get();
        if (code == kEventComplete)
            OnBtnStopPreview();
        // Each event fetched may carry parameters owned by the graph, so they are handed back
        // whatever the code was.
        graph->FreeEventParams(code, p1, p2);
    }
}

void PreviewPlayer::ClosePreview()
{
    // Done while the graph still exists, so that it is stopped and sent back to its start before
    // it is taken apart.
    if (m_PreviewStatus != kStopped)
        OnBtnStopPreview();
    StopTimer();
    if (m_graph) {
        // Notifications are cut off first, so that no event reaches this object during the rest.
        // The window is then hidden and taken from the screen before the graph is destroyed.
        m_graph->SetNotifyWindow(nullptr);
        disconnect(m_graph.get(), nullptr, this, nullptr);
        m_graph->put_Visible(false);
        m_graph->put_Owner(nullptr);
    }
    // The filter is removed while the pointer is still set; after the next line the window could
    // no longer be reached.
    if (m_videoWindow)
        m_videoWindow->removeEventFilter(this);
    m_videoWindow = nullptr;
    m_graph.reset();
    m_detector.reset();
    // Set here as well, because OnBtnStopPreview returns without touching the status when there is
    // no graph.
    m_PreviewStatus = kStopped;
    RefreshScreen();
}

}  // namespace velmora
