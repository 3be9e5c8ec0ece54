#include "platform/media/playback_graph.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "platform/media/playback_engine.h"
#include "platform/media/sound_output.h"
#include "platform/media/video_window.h"

namespace velmora {

namespace {
// Longest wait for the first picture or sound before a started graph lets its clock run.
constexpr qint64 kPrerollLimitMs = 1000;
// The presenter looks at least this often while something is due.
constexpr int kTickMs = 10;
// A sound position that stands still this long while playing means the device has stalled.
constexpr qint64 kSoundStallMs = 250;
}  // namespace

void PlaybackGraph::setSoundOutputAllowed(bool allowed) { media::SoundOutput::setAllowed(allowed); }

PlaybackGraph::PlaybackGraph(QObject* parent) : QObject(parent), tick_(new QTimer(this))
{
    tick_->setSingleShot(true);
    tick_->setTimerType(Qt::PreciseTimer);
    connect(tick_, &QTimer::timeout, this, &PlaybackGraph::onTick);
}

PlaybackGraph::~PlaybackGraph()
{
    tick_->stop();
    sound_.reset();
    engine_.reset();
    delete window_.data();
}

HResult PlaybackGraph::RenderFile(const QString& path)
{
    if (engine_)
        return kHrUnexpected;  // one file per graph
    QAudioDevice device;
    QAudioFormat format;
    media::PcmFormat pcm;
    const bool sound = media::SoundOutput::findOutput(&device, &format, &pcm);
    auto engine = std::make_unique<media::PlaybackEngine>();
    const HResult hr = engine->open(path, sound ? &pcm : nullptr);
    if (Failed(hr))
        return hr;
    engine->setPictureOverlay(overlay_);
    engine_ = std::move(engine);
    duration_ = engine_->duration();
    if (engine_->playsSound()) {
        soundDevice_ = std::make_unique<QAudioDevice>(device);
        soundFormat_ = std::make_unique<QAudioFormat>(format);
    }
    return hr;
}

// --- Clock ---

ReferenceTime PlaybackGraph::clockNow() const
{
    if (!clockRunning_)
        return heldAt_;
    return anchorAt_ + anchorWall_.nsecsElapsed() / 100;
}

void PlaybackGraph::holdClock()
{
    heldAt_ = clockNow();
    clockRunning_ = false;
}

void PlaybackGraph::startClock(ReferenceTime at)
{
    anchorAt_ = at;
    anchorWall_.restart();
    clockRunning_ = true;
}

void PlaybackGraph::startPlaying()
{
    prerolling_ = false;
    startClock(heldAt_);
    if (sound_) {
        sound_->play();
        soundTrusted_ = true;
        lastHeard_ = -1;
        lastHeardWall_.restart();
    }
}

// --- Media control ---

HResult PlaybackGraph::Run()
{
    if (!engine_)
        return kHrNotConnected;
    engine_->startDecoding();
    if (soundDevice_ && !sound_)  // the device is opened by the first Run, not by RenderFile
        sound_ = std::make_unique<media::SoundOutput>(engine_.get(), *soundDevice_, *soundFormat_);
    if (state_ == kStateRunning && !stopAfterPicture_)
        return kHrOk;
    state_ = kStateRunning;
    pendingPicture_ = false;
    stopAfterPicture_ = false;
    completed_ = false;
    // The clock starts once the picture (or sound) at the position is ready.
    prerolling_ = true;
    prerollWall_.restart();
    scheduleTick();
    onTick();
    return kHrOk;
}

HResult PlaybackGraph::Pause()
{
    if (!engine_)
        return kHrNotConnected;
    engine_->startDecoding();
    if (state_ == kStateRunning) {
        holdClock();
        prerolling_ = false;
        if (sound_)
            sound_->pause();
    }
    state_ = kStatePaused;
    stopAfterPicture_ = false;
    pendingPicture_ = !positionShown_;
    scheduleTick();
    return pendingPicture_ ? kHrFalse : kHrOk;
}

HResult PlaybackGraph::Stop()
{
    if (!engine_)
        return kHrNotConnected;
    if (state_ != kStateStopped || stopAfterPicture_) {
        holdClock();
        prerolling_ = false;
        if (sound_)
            restartSoundAt(heldAt_);
    }
    state_ = kStateStopped;
    pendingPicture_ = false;
    stopAfterPicture_ = false;
    tick_->stop();
    return kHrOk;
}

HResult PlaybackGraph::StopWhenReady()
{
    if (!engine_)
        return kHrNotConnected;
    engine_->startDecoding();
    if (state_ == kStateRunning) {
        holdClock();
        prerolling_ = false;
        if (sound_)
            restartSoundAt(heldAt_);
    }
    state_ = kStateStopped;
    if (positionShown_) {
        pendingPicture_ = false;
        stopAfterPicture_ = false;
        return kHrOk;
    }
    pendingPicture_ = true;
    stopAfterPicture_ = true;
    scheduleTick();
    onTick();
    return pendingPicture_ ? kHrFalse : kHrOk;
}

HResult PlaybackGraph::GetState(long timeoutMs, long* state)
{
    if (!state)
        return kHrPointer;
    *state = state_;
    if (!engine_ || !pendingPicture_)
        return kHrOk;
    engine_->waitForPicture(static_cast<int>(std::max(0L, timeoutMs)));
    onTick();
    *state = state_;
    return pendingPicture_ ? kHrStateIntermediate : kHrOk;
}

// --- Seeking ---

HResult PlaybackGraph::CheckCapabilities(unsigned capabilities) const
{
    if (!engine_)
        return kHrNotConnected;
    unsigned have = kCanGetCurrentPos;
    if (engine_->canSeek())
        have |= kCanSeekAbsolute | kCanSeekForwards | kCanSeekBackwards | kCanGetDuration | kCanGetStopPos;
    if ((capabilities & ~have) == 0)
        return kHrOk;
    return (capabilities & have) ? kHrFalse : kHrFail;
}

HResult PlaybackGraph::GetDuration(ReferenceTime* duration) const
{
    if (!duration)
        return kHrPointer;
    *duration = duration_;
    if (!engine_)
        return kHrNotConnected;
    return duration_ > 0 ? kHrOk : kHrFail;
}

HResult PlaybackGraph::GetCurrentPosition(ReferenceTime* position) const
{
    if (!position)
        return kHrPointer;
    *position = 0;
    if (!engine_)
        return kHrNotConnected;
    // The position reaches the duration exactly when, and only when, playback is complete.
    if (completed_) {
        *position = duration_ > 0 ? duration_ : clockNow();
        return kHrOk;
    }
    ReferenceTime now = std::max<ReferenceTime>(0, clockNow());
    if (duration_ > 0)
        now = std::min(now, duration_ - 1);
    *position = now;
    return kHrOk;
}

HResult PlaybackGraph::SetPositions(
    ReferenceTime* current, unsigned currentFlags, ReferenceTime* stop, unsigned stopFlags)
{
    if (!engine_)
        return kHrNotConnected;
    const unsigned mode = currentFlags & 0x3;
    if ((mode != kNoPositioning && !current) || ((stopFlags & 0x3) != kNoPositioning && !stop))
        return kHrPointer;
    if ((stopFlags & 0x3) != kNoPositioning)
        return kHrNotImplemented;  // playback always runs to the end of the file
    if (mode == kNoPositioning)
        return kHrOk;
    if (mode != kAbsolutePositioning && mode != kRelativePositioning)
        return kHrInvalidArg;
    if (!engine_->canSeek())
        return kHrFail;

    engine_->startDecoding();
    ReferenceTime target = mode == kAbsolutePositioning ? *current : clockNow() + *current;
    target = std::clamp<ReferenceTime>(target, 0, duration_);
    engine_->seek(target);
    heldAt_ = target;
    clockRunning_ = false;
    completed_ = false;
    positionShown_ = false;
    if (sound_)
        sound_->stop();
    if (state_ == kStateRunning && !stopAfterPicture_) {
        prerolling_ = true;
        prerollWall_.restart();
    } else if (state_ == kStatePaused || stopAfterPicture_) {
        pendingPicture_ = true;  // a paused graph shows the picture at the new position
    }
    scheduleTick();
    return kHrOk;
}

void PlaybackGraph::restartSoundAt(ReferenceTime position)
{
    // The device has already taken sound beyond the position: drop it and decode again from
    // the position, so that a later Run starts in step.
    sound_->stop();
    engine_->seek(position);
    positionShown_ = true;  // the picture on screen is the one at the position
}

// --- Presenting ---

void PlaybackGraph::scheduleTick()
{
    if (!tick_->isActive())
        tick_->start(0);
}

void PlaybackGraph::onTick()
{
    if (!engine_)
        return;
    ReferenceTime front = 0;

    if (pendingPicture_) {
        media::QueuedPicture picture;
        if (engine_->takePicture(&picture)) {
            if (window_ && !picture.image.isNull())
                window_->showPicture(picture.image);
            positionShown_ = true;
            pendingPicture_ = false;
        } else if (engine_->videoEnded()) {
            positionShown_ = true;  // nothing to show at this position
            pendingPicture_ = false;
        }
        if (!pendingPicture_ && stopAfterPicture_) {
            stopAfterPicture_ = false;
            state_ = kStateStopped;
        }
    }

    if (state_ == kStateRunning && !stopAfterPicture_ && !completed_) {
        if (prerolling_) {
            bool ready = !engine_->hasVideo() || engine_->frontPicture(&front) || engine_->videoEnded();
            if (sound_)
                ready = ready && (engine_->hasSound() || engine_->soundEnded());
            if (ready || prerollWall_.elapsed() >= kPrerollLimitMs)
                startPlaying();
        }
        if (!prerolling_) {
            followSound();
            const ReferenceTime now = clockNow();
            showNextPicture();
            checkEnd(now);
        }
    }

    // Next look: when the next picture is due, at least every kTickMs while playing.
    const bool playing = state_ == kStateRunning && !stopAfterPicture_ && !completed_;
    if (playing || pendingPicture_) {
        int wait = kTickMs;
        if (playing && !prerolling_ && engine_->frontPicture(&front)) {
            const ReferenceTime ahead = (front - clockNow()) / 10000;
            wait = static_cast<int>(std::clamp<ReferenceTime>(ahead, 1, kTickMs));
        }
        tick_->start(wait);
    } else {
        tick_->stop();
    }
}

void PlaybackGraph::followSound()
{
    // The sound is the clock while the device plays it: the clock follows the sound smoothly,
    // and jumps ahead when the sound is far ahead. A device that stalls or falls far behind
    // is not followed until the next start, so that pictures never wait on a dead device.
    ReferenceTime heard = 0;
    if (!sound_ || !soundTrusted_ || !sound_->position(&heard))
        return;
    if (heard != lastHeard_) {
        lastHeard_ = heard;
        lastHeardWall_.restart();
    } else if (lastHeardWall_.elapsed() > kSoundStallMs) {
        soundTrusted_ = false;
        return;
    }
    const ReferenceTime drift = heard - clockNow();
    if (std::llabs(drift) <= kUnitsPerSecond / 5)
        anchorAt_ += drift / 8;
    else if (drift > 0)
        startClock(heard);
    else
        soundTrusted_ = false;
}

void PlaybackGraph::showNextPicture()
{
    // Every picture that is due; only the latest is shown (late ones are skipped).
    const ReferenceTime now = clockNow();
    media::QueuedPicture latest;
    bool any = false;
    ReferenceTime front = 0;
    while (engine_->frontPicture(&front) && front <= now) {
        engine_->takePicture(&latest);
        any = true;
    }
    if (!any)
        return;
    positionShown_ = true;
    if (window_ && !latest.image.isNull())
        window_->showPicture(latest.image);
}

void PlaybackGraph::checkEnd(ReferenceTime now)
{
    ReferenceTime front = 0;
    if (!engine_->videoEnded() || !engine_->soundEnded() || engine_->frontPicture(&front))
        return;
    const ReferenceTime end = std::max(duration_, engine_->contentEnd());
    if (now < end)
        return;
    completed_ = true;
    heldAt_ = end;
    clockRunning_ = false;
    postEvent(kEventComplete);
}

// --- Events ---

void PlaybackGraph::postEvent(long code)
{
    events_.push_back(Event{code, 0, 0});
    // Delivered from the event loop, never from inside the call that caused the event.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (notifyTarget_ && !events_.empty())
                emit graphNotify();
        },
        Qt::QueuedConnection);
}

HResult PlaybackGraph::SetNotifyWindow(QObject* window)
{
    notifyTarget_ = window;
    if (window && !events_.empty())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (notifyTarget_ && !events_.empty())
                    emit graphNotify();
            },
            Qt::QueuedConnection);
    return kHrOk;
}

HResult PlaybackGraph::GetEvent(long* eventCode, std::intptr_t* param1, std::intptr_t* param2, long)
{
    if (!eventCode || !param1 || !param2)
        return kHrPointer;
    if (events_.empty())
        return kHrAbort;
    *eventCode = events_.front().code;
    *param1 = events_.front().param1;
    *param2 = events_.front().param2;
    events_.pop_front();
    return kHrOk;
}

HResult PlaybackGraph::FreeEventParams(long, std::intptr_t, std::intptr_t) { return kHrOk; }

// --- Video window ---

VideoWindow* PlaybackGraph::ensureWindow()
{
    if (!engine_ || !engine_->hasVideo())
        return nullptr;
    if (!window_) {
        window_ = new VideoWindow(nullptr);
        window_->hide();
        connect(window_.data(), &VideoWindow::resized, this, [this](QSize size) {
            if (engine_)
                engine_->setPictureSize(size);
        });
        engine_->setPictureSize(window_->size());
    }
    return window_.data();
}

HResult PlaybackGraph::put_MessageDrain(QWidget*)
{
    // The video window lets clicks and keys through to what lies under it.
    return ensureWindow() ? kHrOk : kHrNoInterface;
}

HResult PlaybackGraph::put_Owner(QWidget* owner)
{
    VideoWindow* window = ensureWindow();
    if (!window)
        return kHrNoInterface;
    const bool visible = !window->isHidden();
    window->setParent(owner);
    if (owner && visible)
        window->show();
    return kHrOk;
}

HResult PlaybackGraph::put_WindowStyle(long) { return ensureWindow() ? kHrOk : kHrNoInterface; }

HResult PlaybackGraph::put_Visible(bool visible)
{
    VideoWindow* window = ensureWindow();
    if (!window)
        return kHrNoInterface;
    // Without an owner the window stays hidden: it exists to sit inside its owner.
    window->setVisible(visible && window->parentWidget());
    return kHrOk;
}

HResult PlaybackGraph::SetWindowForeground(long)
{
    VideoWindow* window = ensureWindow();
    if (!window)
        return kHrNoInterface;
    window->raise();
    return kHrOk;
}

HResult PlaybackGraph::SetWindowPosition(long left, long top, long width, long height)
{
    VideoWindow* window = ensureWindow();
    if (!window)
        return kHrNoInterface;
    if (width < 0 || height < 0)
        return kHrInvalidArg;
    window->setGeometry(
        static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height));
    engine_->setPictureSize(window->size());
    return kHrOk;
}

HResult PlaybackGraph::GetVideoSize(long* width, long* height) const
{
    if (!width || !height)
        return kHrPointer;
    if (!engine_ || !engine_->hasVideo())
        return kHrNoInterface;
    *width = engine_->videoSize().width();
    *height = engine_->videoSize().height();
    return kHrOk;
}

QWidget* PlaybackGraph::videoWindow() const { return window_.data(); }

bool PlaybackGraph::playsSound() const { return soundDevice_ != nullptr; }

}  // namespace velmora
