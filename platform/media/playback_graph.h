#pragma once
// The playback graph: plays one media file into a child video window of its owner, with sound
// through the default audio output when one exists (the sound is then the clock; without an
// output device playback is silent and timed by the wall clock).
//
// All operations are called on the user-interface thread. Decoding runs on a thread of the
// graph; no operation waits for decoding except RenderFile (which opens the file) and
// GetState with a timeout. Events (playback complete) are queued; while a notify window is
// set, every queued event is announced by the graphNotify() signal, delivered on the
// user-interface thread, and the owner reads them with GetEvent until it fails.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/media/media_result.h"
#include "platform/media/playback_engine.h"

class QAudioDevice;
class QAudioFormat;
class QTimer;
class QWidget;

namespace velmora {

class VideoWindow;
namespace media {
class PlaybackEngine;
class SoundOutput;
}  // namespace media

class PlaybackGraph : public QObject {
    Q_OBJECT
public:
    explicit PlaybackGraph(QObject* parent = nullptr);
    ~PlaybackGraph() override;

    // Opens the file and prepares a decoder for each of its video and audio streams.
    // kHrOk: every stream can be decoded; kHrVideoNotRendered: a video stream cannot (the file
    // plays without picture); kHrAudioNotRendered: an audio stream cannot (it plays silently);
    // a failure code (kHrFileNotFound, kHrUnknownFileType, kHrCannotRender...) when the file
    // cannot be opened or nothing in it can be played. One file per graph.
    HResult RenderFile(const QString& path);
    // Drawn over every picture of the files rendered from now on (see media::PictureOverlay).
    void setPictureOverlay(media::PictureOverlay overlay) { overlay_ = std::move(overlay); }

    // --- Media control ---
    HResult Run();
    HResult Pause();
    HResult Stop();           // keeps the current position
    HResult StopWhenReady();  // shows the picture at the current position, then stops
    // The state the graph is in or moving to (GraphState). kHrStateIntermediate when a pause
    // or StopWhenReady has not shown its picture within timeoutMs.
    HResult GetState(long timeoutMs, long* state);

    // --- Seeking (100 ns units, counted from the start of the file) ---
    // kHrOk when the graph has every capability asked for, kHrFalse when it has some, kHrFail
    // when none.
    HResult CheckCapabilities(unsigned capabilities) const;
    HResult GetDuration(ReferenceTime* duration) const;
    HResult GetCurrentPosition(ReferenceTime* position) const;
    // Moves the current position (kAbsolutePositioning or kRelativePositioning); the stop
    // position is the end of the file and cannot be changed (pass kNoPositioning for it).
    // Seeking is exact to the picture: the picture shown afterwards is the one on screen at
    // the new position. While paused, the new picture is shown.
    HResult SetPositions(ReferenceTime* current, unsigned currentFlags, ReferenceTime* stop = nullptr,
        unsigned stopFlags = kNoPositioning);

    // --- Events ---
    // Sets (or with nullptr clears) the object that is told about events. graphNotify() is
    // emitted only while one is set; the argument exists so callers can detach explicitly.
    HResult SetNotifyWindow(QObject* window);
    // Takes the oldest queued event; kHrAbort when none is left (timeoutMs is not waited).
    HResult GetEvent(long* eventCode, std::intptr_t* param1, std::intptr_t* param2, long timeoutMs = 0);
    HResult FreeEventParams(long eventCode, std::intptr_t param1, std::intptr_t param2);

    // --- Video window (kHrNoInterface for all of these when the file has no decodable video) ---
    HResult put_MessageDrain(QWidget* drain);
    HResult put_Owner(QWidget* owner);    // the video window becomes a child of owner
    HResult put_WindowStyle(long style);  // accepted; the window is always a child
    HResult put_Visible(bool visible);
    HResult SetWindowForeground(long focus);  // raises the window above its siblings
    HResult SetWindowPosition(long left, long top, long width, long height);
    HResult GetVideoSize(long* width, long* height) const;  // the stream's frame size

    // The video window widget, or nullptr before the first video-window call (and for files
    // without video).
    QWidget* videoWindow() const;
    // Whether this graph plays sound (an output device was found when the file was rendered).
    bool playsSound() const;

    // Lets graphs rendered from now on use the sound output (the default), or keeps them
    // silent and timed by the wall clock.
    static void setSoundOutputAllowed(bool allowed);

signals:
    // Events wait in the queue (the role of WM_GRAPHNOTIFY).
    void graphNotify();

private:
    struct Event {
        long code;
        std::intptr_t param1;
        std::intptr_t param2;
    };

    VideoWindow* ensureWindow();
    void onTick();
    void scheduleTick();
    void showNextPicture();
    void checkEnd(ReferenceTime now);
    void postEvent(long code);
    void restartSoundAt(ReferenceTime position);
    void holdClock();
    void startClock(ReferenceTime at);
    void startPlaying();
    void followSound();
    ReferenceTime clockNow() const;

    std::unique_ptr<media::PlaybackEngine> engine_;
    media::PictureOverlay overlay_;
    std::unique_ptr<media::SoundOutput> sound_;  // destroyed before the engine it reads
    std::unique_ptr<QAudioDevice> soundDevice_;  // set when the file's sound can be heard
    std::unique_ptr<QAudioFormat> soundFormat_;
    QPointer<VideoWindow> window_;
    QPointer<QObject> notifyTarget_;
    QTimer* tick_ = nullptr;
    std::deque<Event> events_;

    long state_ = kStateStopped;
    ReferenceTime duration_ = 0;
    // Clock: frozen at heldAt_ unless running, then anchorAt_ + time since anchorWall_.
    bool clockRunning_ = false;
    ReferenceTime heldAt_ = 0;
    ReferenceTime anchorAt_ = 0;
    QElapsedTimer anchorWall_;
    bool prerolling_ = false;  // running, waiting for the first picture or sound to start the clock
    QElapsedTimer prerollWall_;
    bool positionShown_ = false;   // the picture at the current position is on screen
    bool pendingPicture_ = false;  // paused or cueing: show that picture as soon as it is decoded
    bool stopAfterPicture_ = false;
    bool completed_ = false;
    bool soundTrusted_ = false;  // the sound position moves: the clock follows it
    ReferenceTime lastHeard_ = -1;
    QElapsedTimer lastHeardWall_;
};

}  // namespace velmora
