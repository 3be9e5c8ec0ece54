#pragma once
// The embedded preview of the main window: plays the selected source file on a playback graph
// whose video window is a child of the preview screen, with a play/pause button, a stop button,
// a time label and a position slider. While nothing plays the screen shows a back buffer: the
// picture ScreenBackground.bmp, or the frame at which playback was paused. Everything runs on
// the user-interface thread; a 100 ms timer moves the slider and the time label.
//
// The controller works on widgets the main window owns and asks the window's source list what
// it needs through PreviewListAccess.
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/media/media_result.h"

#include <QLabel>
#include <QSlider>
#include <QWidget>

#include "widgets/image_button.h"

namespace velmora {

class MediaDetector;
class PlaybackGraph;

// The main window's preview controls (guarded: the window may take them down first).
struct PreviewControls {
    QPointer<QWidget> mainWindow;       // message drain of the video window, told about events
    QPointer<QWidget> screen;           // 1032
    QPointer<CImageButton> playButton;  // 1012, play/pause
    QPointer<CImageButton> stopButton;  // 1013
    QPointer<QLabel> timeLabel;         // 1014
    QPointer<QSlider> slider;           // 1015
};

// What the preview needs of the source list.
struct PreviewListAccess {
    std::function<int()> firstSelectedRow;  // -1 when no row is selected
    std::function<int()> rowCount;
    std::function<void()> clearHotItem;
    std::function<QString(int row)> sourcePath;  // source path of the row's conversion record
    // The subtitles a run would draw into the row's file ("-burnsubs" value); empty or unset: none.
    std::function<QString(int row)> burnedSubtitles;
};

class PreviewPlayer : public QObject {
    Q_OBJECT
public:
    // m_PreviewStatus values.
    enum Status { kStopped = 0, kPaused = 1, kPlaying = 2 };
    // Horizontal scroll codes of the position slider; the last one ends a drag or a key press.
    enum ScrollCode {
        kLineUp = 0,
        kLineDown = 1,
        kPageUp = 2,
        kPageDown = 3,
        kThumbPosition = 4,
        kThumbTrack = 5,
        kTop = 6,
        kBottom = 7,
        kEndTrack = 8
    };

    PreviewPlayer(const PreviewControls& controls, PreviewListAccess list, QObject* parent = nullptr);
    ~PreviewPlayer() override;  // closes the preview

    // The play/pause button's two looks (bitmaps 145 and 144 of the window's art), with the
    // colour that is transparent in them. Without them the button keeps the picture it has.
    void SetButtonImages(const QImage& play, const QImage& pause, QColor key);

    // Start-up: slider range 0-100 (tick every 5, page 5), the play picture and the buttons'
    // tooltips, then the background picture.
    void SetUpControls();

    void PreparePreview();
    void CenterVideo();
    void StartPreview();
    void StopPreview();
    void PausePreview();
    void OnBtnPlayPreview();
    void OnBtnPausePreview();
    void OnBtnStopPreview();
    void ReadMediaPosition();
    void UpdatePosition(ReferenceTime pos);
    void HandleTrackbar(int scrollCode);
    void DrawPreviewScreenBackground();
    void ClosePreview();
    void ResetPosition();
    void OnGraphNotify();

    int Status() const { return m_PreviewStatus; }
    int PreviewIndex() const { return m_previewIndex; }
    // The source list keeps the index on the same file when rows move or are deleted.
    void SetPreviewIndex(int index) { m_previewIndex = index; }
    const QString& PreviewFile() const { return m_strPreviewFile; }
    PlaybackGraph* Graph() const { return m_graph.get(); }
    bool IsTimerRunning() const { return m_timer.isActive(); }
    bool IsSeekable() const { return m_seekable; }
    ReferenceTime Duration() const { return m_duration; }
    const QPixmap& BackBuffer() const { return m_backBuffer; }

    // Where the paused-frame snapshot is written (the private temporary folder).
    static QString SnapshotPath();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartTimer();
    void StopTimer();
    void TakeSnapshot();
    // Draws the picture file into the back buffer: stretched to the screen, or at its own shape
    // between black bands when keepShape.
    bool LoadIntoBackBuffer(const QString& path, bool keepShape);
    void ShowPlayPictures();
    void ShowPausePictures();
    void RefreshScreen();
    void PaintBackBuffer(QWidget* target);
    void OnSliderAction(int action);

    PreviewControls m_controls;
    PreviewListAccess m_list;

    int m_PreviewStatus = kStopped;
    QString m_strPreviewFile;
    int m_previewIndex = -1;
    std::unique_ptr<PlaybackGraph> m_graph;
    std::unique_ptr<MediaDetector> m_detector;
    QPointer<QWidget> m_videoWindow;
    int m_hasVideo = 0;
    int m_hasAudio = 0;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    ReferenceTime m_duration = 0;
    bool m_seekable = false;
    QTimer m_timer;
    QPixmap m_backBuffer;
    QString m_backBufferSource;  // the picture file the back buffer shows
    bool m_backBufferKeepsShape = false;
    QImage m_playImage;
    QImage m_pauseImage;
    QColor m_imageKey;
    long m_savedState = 0;
    bool m_tracking = true;
    bool m_sliderMouseDown = false;
    bool m_endTrackPending = false;
};

}  // namespace velmora
