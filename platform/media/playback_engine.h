#pragma once
// The decoding half of a playback graph: a thread that reads one file ahead of the clock,
// decodes its chosen video and audio streams, and leaves pictures (converted to the video
// window's size) and sound (in the output's sample format) in two short queues. The graph
// takes them from the user-interface thread; nothing here waits on that thread.
//
// Seeking is exact: after seek(t) the first picture queued is the one on screen at t (its
// time reported as t) and the sound starts at t.
#include <QImage>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/media/media_file.h"
#include "platform/media/media_result.h"

struct SwrContext;

namespace velmora::media {

// The sound output's format: interleaved samples.
struct PcmFormat {
    int sampleRate = 0;
    int channels = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16;
    int bytesPerFrame() const { return channels * av_get_bytes_per_sample(sampleFormat); }
};

// Draws over a picture before it is queued (subtitles, for one): called on the decoding thread
// with the picture's time from the start of the file and the file's own start on its clock.
using PictureOverlay = std::function<void(QImage& image, ReferenceTime time, ReferenceTime fileStart)>;

struct QueuedPicture {
    ReferenceTime time = 0;
    QImage image;  // null when no picture size was set
};

class PlaybackEngine {
public:
    PlaybackEngine();
    ~PlaybackEngine();  // stops and joins the thread, frees everything
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // Opens the file and a decoder for each video and audio stream; keeps the best of each
    // kind for playback. sound: the output's format, or nullptr to play without sound (the
    // audio is then not decoded at all). Result codes as RenderFile's.
    HResult open(const QString& path, const PcmFormat* sound);
    // Set before startDecoding; empty: the pictures are queued as decoded.
    void setPictureOverlay(PictureOverlay overlay) { overlay_ = std::move(overlay); }
    // Starts the decoding thread (once); every call below but the queries needs it.
    void startDecoding();

    bool hasVideo() const { return videoIndex_ >= 0; }
    bool playsSound() const { return audioIndex_ >= 0; }
    QSize videoSize() const { return videoSize_; }
    ReferenceTime duration() const { return duration_; }
    bool canSeek() const { return canSeek_; }

    // --- Called from the user-interface thread ---
    // Starts decoding from t; drops everything queued.
    void seek(ReferenceTime t);
    // Size the pictures are converted to; an empty size skips the conversion.
    void setPictureSize(QSize size);

    // The oldest queued picture. False when none is queued.
    bool frontPicture(ReferenceTime* time);
    bool takePicture(QueuedPicture* picture);
    // Waits up to timeoutMs for a picture (or the end of the video); true when one is queued.
    bool waitForPicture(int timeoutMs);
    // Copies up to maxBytes of queued sound; *time is the media time of its first byte.
    std::int64_t readSound(char* data, std::int64_t maxBytes, ReferenceTime* time);
    bool hasSound();

    // True when decoding has reached the end of the file and everything is queued.
    bool videoEnded();
    bool soundEnded();
    // Where the last picture or sound queued so far ends.
    ReferenceTime contentEnd();

private:
    struct SeekState {
        bool active = false;
        ReferenceTime target = 0;
        int backoff = 0;  // index into the backoff table; past its end: from the start
        bool fromStart = false;
        bool sawKey = false;
        bool gotPicture = false;
        bool rewound = false;
        FramePtr held;  // the latest picture at or before the target
        ReferenceTime heldTime = 0;
    };

    void threadMain();
    bool wantsData() const;  // with the lock held
    void startSeek(ReferenceTime target, int backoff, std::uint64_t generation);
    void step(std::uint64_t generation);
    void drainDecoders(std::uint64_t generation);
    void receiveVideo(std::uint64_t generation);
    void receiveAudio(std::uint64_t generation);
    void onPicture(AVFrame* frame, std::uint64_t generation);
    void queuePicture(const AVFrame* frame, ReferenceTime time, std::uint64_t generation);
    void onSound(AVFrame* frame, std::uint64_t generation);

    // Fixed after open.
    MediaInput input_;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    CodecContextPtr video_;
    CodecContextPtr audio_;
    QSize videoSize_;               // as shown, after the display rotation
    int rotation_ = 0;              // clockwise turn that shows the pictures upright
    AVRational pixelAspect_{0, 1};  // shape of a stored pixel as shown; 0: square
    ReferenceTime duration_ = 0;
    ReferenceTime frameStep_ = 400000;
    ReferenceTime firstPictureTime_ = 0;
    bool canSeek_ = false;
    PcmFormat sound_;

    // Decode thread only.
    SeekState seekState_;
    PacketPtr packet_;
    FramePtr frame_;
    SwsPtr scaler_;
    PictureOverlay overlay_;
    SwrContext* resampler_ = nullptr;
    ReferenceTime lastPictureTime_ = AV_NOPTS_VALUE;
    ReferenceTime nextSoundTime_ = AV_NOPTS_VALUE;
    bool draining_ = false;
    bool restarted_ = false;       // a seek began inside the current step
    ReferenceTime soundFrom_ = 0;  // sound before this media time is dropped

    // Shared, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;       // the thread waits for room or a command
    std::condition_variable delivered_;  // waitForPicture waits for a picture
    bool quit_ = false;
    std::uint64_t generation_ = 0;
    bool seekPending_ = false;
    ReferenceTime seekTarget_ = 0;
    QSize pictureSize_;
    std::deque<QueuedPicture> pictures_;
    std::deque<QByteArray> soundQueue_;
    std::size_t soundOffset_ = 0;  // bytes of the front chunk already read
    std::int64_t soundBytes_ = 0;
    ReferenceTime soundTime_ = 0;  // media time of the next unread byte
    bool videoEnded_ = false;
    bool soundEnded_ = false;
    ReferenceTime contentEnd_ = 0;

    std::thread thread_;
};

}  // namespace velmora::media
