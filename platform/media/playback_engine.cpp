/*
 * Reads packets from one file on a worker thread, decodes the chosen streams and fills a picture
 * queue and a sound queue that the caller's thread empties. The streams must be chosen by open
 * before the thread starts; seeks are then handed over as a pending target plus a new generation
 * number. Everything decoded carries the generation it began under and is dropped when that is
 * stale, so the lock need not be held while reading, decoding or converting. After a seek,
 * seekState_ holds pictures back until the one on screen at the target is known, retrying from
 * further back if needed.
 */
#include "platform/media/playback_engine.h"

#include "base/display_rotation.h"

#include <algorithm>
#include <chrono>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace velmora::media {

namespace {

// Queue lengths. The thread decodes until both queues hold their soft amount; a badly
// interleaved file may push the picture queue up to its hard limit while sound is wanted.
constexpr std::size_t kSoftPictures = 6;
constexpr std::size_t kHardPictures = 48;
// The amounts are turned into bytes of the output format: at 48000 Hz stereo with 16-bit samples a
// frame is 4 bytes, so the soft amount is 96000 bytes and the hard limit 576000.
constexpr double kSoftSoundSeconds = 0.5;
constexpr double kHardSoundSeconds = 3.0;

}  // namespace

PlaybackEngine::PlaybackEngine() = default;

PlaybackEngine::~PlaybackEngine()
{
    {
        // The flag is set under the lock so that the thread cannot miss it between testing its
        // wait condition and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    delivered_.notify_all();
    if (thread_.joinable())
        thread_.join();
    // Freed only after the join, because the thread uses the resampler without a lock.
    swr_free(&resampler_);
}

HResult PlaybackEngine::open(const QString& path, const PcmFormat* sound)
{
    HResult hr = input_.open(path);
    if (Failed(hr))
        return hr;
    AVFormatContext* ctx = input_.ctx();

    // Every video and audio stream must be decodable for a full success; the best of each
    // kind is the one played.
    bool videoFailed = false;
    bool audioFailed = false;
    // One slot for each stream, null where the stream is of another kind or cannot be decoded. The
    // decoders not moved out below are freed when open returns.
    std::vector<CodecContextPtr> decoders(ctx->nb_streams);
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        const bool video = isVideoStream(st);
        if (!video && !isAudioStream(st))
            continue;
        // Large pictures decode on two threads so that playback keeps up.
        const bool large = video && st->codecpar->width * st->codecpar->height >= 640 * 480;
        decoders[i] = openDecoder(st, large ? 2 : 1);
        (video ? videoFailed : audioFailed) |= !decoders[i];
    }
    auto choose = [&](AVMediaType type, bool (*isKind)(const AVStream*)) {
        const int best = av_find_best_stream(ctx, type, -1, -1, nullptr, 0);
        // The library's choice may be a stream whose decoder failed to open or a still attachment;
        // then the first decodable stream of the kind is taken, and -1 means there is none.
        if (best >= 0 && decoders[best] && isKind(ctx->streams[best]))
            return best;
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            if (decoders[i] && isKind(ctx->streams[i]))
                return static_cast<int>(i);
        return -1;
    };
    videoIndex_ = choose(AVMEDIA_TYPE_VIDEO, isVideoStream);
    const int audioIndex = choose(AVMEDIA_TYPE_AUDIO, isAudioStream);
    // Silence because no output was asked for is not an error: this test looks at the streams that
    // could be decoded, before `sound` is considered.
    if (videoIndex_ < 0 && audioIndex < 0)
        return kHrCannotRender;

    if (videoIndex_ >= 0) {
        const AVStream* st = ctx->streams[videoIndex_];
        video_ = std::move(decoders[videoIndex_]);
        videoSize_ = uprightSize(st);
        rotation_ = DisplayRotation(st);
        pixelAspect_ = av_guess_sample_aspect_ratio(ctx, const_cast<AVStream*>(st), nullptr);
        const double rate = streamFrameRate(st);
        // With an unknown rate the default step of 400000 units stays, which is 40 ms or 25
        // pictures a second.
        if (rate > 0)
            frameStep_ = static_cast<ReferenceTime>(kUnitsPerSecond / rate);
        // A video stream may start later than the file itself. onPicture needs this time to tell
        // such a late first picture from a seek that missed the start.
        firstPictureTime_ = st->start_time != AV_NOPTS_VALUE ? toMediaTime(ctx, st, st->start_time) : 0;
    }
    // Without a sound output the sound is not decoded at all.
    if (audioIndex >= 0 && sound && sound->sampleRate > 0 && sound->channels > 0) {
        audioIndex_ = audioIndex;
        audio_ = std::move(decoders[audioIndex]);
        sound_ = *sound;
    }

    duration_ = fileDuration(ctx);
    // Every local file can go back to any point (a file that cannot seek is reopened), so
    // positions can be set whenever the length is known.
    canSeek_ = duration_ > 0;
    packet_ = makePacket();
    frame_ = makeFrame();
    if (!packet_ || !frame_)
        return kHrOutOfMemory;

    // The file is at its start: the first pictures are those to show at position 0.
    seekState_ = SeekState();
    // Opening behaves like a seek to 0 that has already been positioned: the picture at 0 is held
    // until the next one arrives, and both then go into the queue.
    seekState_.active = videoIndex_ >= 0;
    seekState_.fromStart = true;
    seekState_.sawKey = true;
    // A stream that is not played counts as ended from the outset, so nobody waits for it.
    videoEnded_ = videoIndex_ < 0;
    soundEnded_ = audioIndex_ < 0;

    // Both codes are positive, so the engine is usable after them; when both kinds had a failure,
    // only the video one is reported.
    if (videoFailed)
        return kHrVideoNotRendered;
    if (audioFailed)
        return kHrAudioNotRendered;
    return kHrOk;
}

// --- User-interface side ---

void PlaybackEngine::startDecoding()
{
    // A graph that only answers whether a file plays never starts its thread.
    if (!thread_.joinable() && (videoIndex_ >= 0 || audioIndex_ >= 0))
        thread_ = std::thread(&PlaybackEngine::threadMain, this);
}

void PlaybackEngine::seek(ReferenceTime t)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Work the thread has under way still carries the old number, and its results are thrown
        // away when they reach the queues.
        ++generation_;
        seekPending_ = true;
        seekTarget_ = t < 0 ? 0 : t;
        // The queues are emptied here and not on the thread, so the caller cannot take anything
        // from before the seek once this returns.
        pictures_.clear();
        soundQueue_.clear();
        soundOffset_ = 0;
        soundBytes_ = 0;
        soundTime_ = seekTarget_;
        videoEnded_ = videoIndex_ < 0;
        soundEnded_ = audioIndex_ < 0;
        contentEnd_ = 0;
    }
    // Wakes the thread whether it is idle or blocked on a full queue; the changed generation
    // releases the latter.
    wake_.notify_all();
}

void PlaybackEngine::setPictureSize(QSize size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pictureSize_ = size;
}

bool PlaybackEngine::frontPicture(ReferenceTime* time)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (pictures_.empty())
        return false;
    *time = pictures_.front().time;
    return true;
}

bool PlaybackEngine::takePicture(QueuedPicture* picture)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pictures_.empty())
            return false;
        *picture = std::move(pictures_.front());
        pictures_.pop_front();
    }
    // The freed place may be what the thread is waiting for, either in threadMain or in
    // queuePicture.
    wake_.notify_all();
    return true;
}

bool PlaybackEngine::waitForPicture(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The end of the video also stops the wait, so the result is taken from the queue itself and
    // not from the reason for waking.
    delivered_.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
        [this] { return !pictures_.empty() || videoEnded_ || quit_; });
    return !pictures_.empty();
}

std::int64_t PlaybackEngine::readSound(char* data, std::int64_t maxBytes, ReferenceTime* time)
{
    const int frameBytes = sound_.bytesPerFrame();
    std::int64_t copied = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        *time = soundTime_;
        if (frameBytes <= 0)
            return 0;
        // Only whole frames are handed out, so channels never get out of step: with 4-byte frames
        // a request for 1023 bytes yields at most 1020.
        maxBytes -= maxBytes % frameBytes;
        while (copied < maxBytes && !soundQueue_.empty()) {
            const QByteArray& chunk = soundQueue_.front();
            const std::int64_t n =
                std::min<std::int64_t>(maxBytes - copied, chunk.size() - static_cast<std::int64_t>(soundOffset_));
            std::copy_n(chunk.constData() + soundOffset_, n, data + copied);
            copied += n;
            soundOffset_ += static_cast<std::size_t>(n);
            if (soundOffset_ >= static_cast<std::size_t>(chunk.size())) {
                soundQueue_.pop_front();
                soundOffset_ = 0;
            }
        }
        soundBytes_ -= copied;
        // Time advances by the frames copied: 4096 bytes of 4-byte frames at 48000 Hz are 1024
        // frames, or 213333 units. The fraction is cut off at each read; onSound sets the time
        // anew whenever the queue has run empty.
        soundTime_ += copied / frameBytes * kUnitsPerSecond / sound_.sampleRate;
    }
    if (copied > 0)
        wake_.notify_all();
    return copied;
}

bool PlaybackEngine::hasSound()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return soundBytes_ > 0;
}

bool PlaybackEngine::videoEnded()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return videoEnded_;
}

bool PlaybackEngine::soundEnded()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return soundEnded_;
}

ReferenceTime PlaybackEngine::contentEnd()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return contentEnd_;
}

// --- Decode thread ---

void PlaybackEngine::threadMain()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        // Seeks come before the test for room, because they must also be served after the end of
        // the file, when wantsData answers false.
        if (seekPending_) {
            seekPending_ = false;
            const ReferenceTime target = seekTarget_;
            const std::uint64_t generation = generation_;
            lock.unlock();
            startSeek(target, 0, generation);
            lock.lock();
            continue;
        }
        if (!wantsData()) {
            // The lock is held from the test to the wait, so no notification is lost, and a
            // needless wake-up merely repeats the tests.
            wake_.wait(lock);
            continue;
        }
        const std::uint64_t generation = generation_;
        lock.unlock();
        step(generation);
        lock.lock();
    }
}

bool PlaybackEngine::wantsData() const
{
    if (draining_)
        return false;
    // A seek in progress reads on whatever the queues hold, since its held picture is not in a
    // queue yet and the target may still be far ahead.
    if (seekState_.active)
        return true;
    const bool pictureRoom = videoIndex_ >= 0 && !videoEnded_ && pictures_.size() < kSoftPictures;
    // Either queue being short is enough to read on, so the other one can grow past its soft
    // amount.
    const bool soundRoom = audioIndex_ >= 0 && !soundEnded_ &&
        soundBytes_ < static_cast<std::int64_t>(kSoftSoundSeconds * sound_.sampleRate * sound_.bytesPerFrame());
    return pictureRoom || soundRoom;
}

void PlaybackEngine::startSeek(ReferenceTime target, int backoff, std::uint64_t generation)
{
    // Tells the receive loops and drainDecoders further up the call stack that the decoders were
    // reset beneath them and they must stop.
    restarted_ = true;
    seekState_ = SeekState();
    seekState_.active = videoIndex_ >= 0;
    seekState_.target = target;
    seekState_.backoff = backoff;
    // The range test on backoff precedes the table lookup and keeps the index valid. For a target
    // of 4 s the tries go back 0, 0.6 and 2 s; the next entry, 6 s, reaches past the start, so the
    // file is read from there.
    seekState_.fromStart = target <= 0 || backoff >= kSeekBackoffCount || kSeekBackoffs[backoff] >= target;
    // Decoding from the start needs no search for a key picture; after a landing in the middle,
    // pictures are ignored until one is found.
    seekState_.sawKey = seekState_.fromStart;
    soundFrom_ = target;
    lastPictureTime_ = AV_NOPTS_VALUE;
    nextSoundTime_ = AV_NOPTS_VALUE;
    draining_ = false;

    const bool positioned =
        seekState_.fromStart ? input_.seekBefore(0, 0) : input_.seekBefore(target, kSeekBackoffs[backoff]);
    // Drops pictures left over from the old position and also brings a decoder out of the drained
    // state, in which it would accept no more packets.
    if (video_)
        avcodec_flush_buffers(video_.get());
    if (audio_)
        avcodec_flush_buffers(audio_.get());
    {
        // A second try of the same seek drops the sound the first one queued.
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation == generation_) {
            soundQueue_.clear();
            soundOffset_ = 0;
            soundBytes_ = 0;
            soundTime_ = target;
        }
    }
    if (!positioned) {
        // The file can no longer be read: end here.
        seekState_.active = false;
        // Keeps wantsData false, so the thread sleeps until another seek clears the flag.
        draining_ = true;
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation == generation_) {
            videoEnded_ = true;
            soundEnded_ = true;
        }
        delivered_.notify_all();
    }
}

void PlaybackEngine::step(std::uint64_t generation)
{
    restarted_ = false;
    if (!input_.isOpen()) {
        // Reopening the file failed (it was deleted or cut meanwhile): nothing more to play.
        draining_ = true;
        seekState_ = SeekState();
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation == generation_) {
            videoEnded_ = true;
            soundEnded_ = true;
        }
        delivered_.notify_all();
        return;
    }
    const int r = av_read_frame(input_.ctx(), packet_.get());
    if (r == AVERROR(EAGAIN)) {
        // No data at the moment is not the end. The pause is taken without the lock, and returning
        // to threadMain lets a seek or a stop be noticed between tries.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return;
    }
    // Any other error is treated like the end of the file: what the decoders still hold is played
    // out.
    if (r < 0) {
        drainDecoders(generation);
        return;
    }
    const int index = packet_->stream_index;
    if (index == videoIndex_) {
        // The decoder has room for the packet because receiveVideo takes out all finished pictures
        // after each one, or a restart has flushed it.
        avcodec_send_packet(video_.get(), packet_.get());
        av_packet_unref(packet_.get());
        receiveVideo(generation);
    } else if (index == audioIndex_) {
        avcodec_send_packet(audio_.get(), packet_.get());
        av_packet_unref(packet_.get());
        receiveAudio(generation);
    } else {
        av_packet_unref(packet_.get());
    }
}

void PlaybackEngine::drainDecoders(std::uint64_t generation)
{
    if (video_) {
        // An empty packet makes the decoder give out the pictures it was still holding back for
        // reordering.
        avcodec_send_packet(video_.get(), nullptr);
        receiveVideo(generation);
        // A picture from the drain may have started another try of the seek. The file is then at a
        // new position, and draining the sound decoder or marking the end would be wrong.
        if (restarted_)
            return;
    }
    if (audio_) {
        avcodec_send_packet(audio_.get(), nullptr);
        receiveAudio(generation);
    }
    if (seekState_.active) {
        if (!seekState_.gotPicture && !seekState_.fromStart) {
            // The seek landed after every picture: go further back.
            startSeek(seekState_.target, seekState_.backoff + 1, generation);
            return;
        }
        // The target lies at or after the last picture, which therefore stays on screen: with a
        // last picture at 9.96 s, a seek to 12 s queues it with the time 12 s.
        if (seekState_.held)
            queuePicture(seekState_.held.get(), seekState_.target, generation);
        seekState_ = SeekState();
    }
    draining_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation == generation_) {
            // Set only after the last pictures and sound went into the queues, so a reader that
            // sees the flag and an empty queue knows nothing more will come.
            videoEnded_ = true;
            soundEnded_ = true;
        }
    }
    delivered_.notify_all();
}

void PlaybackEngine::receiveVideo(std::uint64_t generation)
{
    while (!restarted_ && avcodec_receive_frame(video_.get(), frame_.get()) >= 0) {
        onPicture(frame_.get(), generation);
        av_frame_unref(frame_.get());
    }
}

void PlaybackEngine::receiveAudio(std::uint64_t generation)
{
    while (!restarted_ && avcodec_receive_frame(audio_.get(), frame_.get()) >= 0) {
        onSound(frame_.get(), generation);
        av_frame_unref(frame_.get());
    }
}

void PlaybackEngine::onPicture(AVFrame* frame, std::uint64_t generation)
{
    SeekState& seek = seekState_;
    const std::int64_t ts = frameTimestamp(frame);
    const AVStream* st = input_.ctx()->streams[videoIndex_];
    // A picture without a time follows the previous one; the first one after a seek into the
    // middle of the file cannot be placed and counts as late.
    const ReferenceTime at = ts != AV_NOPTS_VALUE ? toMediaTime(input_.ctx(), st, ts)
        : lastPictureTime_ != AV_NOPTS_VALUE      ? lastPictureTime_ + frameStep_
        : seek.active && !seek.fromStart          ? seek.target + 1
                                                  : 0;
    // Recorded even for pictures dropped below, so that a following picture without a time can be
    // counted on from it.
    lastPictureTime_ = at;
    if (!seek.active) {
        queuePicture(frame, at, generation);
        return;
    }
    if (!seek.sawKey) {
        // Pictures before the first key picture may refer to ones that were never decoded and
        // would come out damaged.
        if (!frame->key_frame && frame->pict_type != AV_PICTURE_TYPE_I)
            return;
        seek.sawKey = true;
    }
    // Only the first usable picture after positioning decides whether the landing was early
    // enough. For a target of 5 s, a first picture at 5.2 s starts another try aimed at 4.4 s.
    if (!seek.gotPicture) {
        seek.gotPicture = true;
        if (at > seek.target) {
            if (!seek.fromStart) {
                // Landed after the key picture before the target: go further back.
                startSeek(seek.target, seek.backoff + 1, generation);
                return;
            }
            // One step of tolerance is allowed beyond the stream's stated start, and `rewound`
            // limits this to a single attempt, so a file that truly begins late does not loop.
            if (!seek.rewound && at > firstPictureTime_ + frameStep_) {
                // The seek to the start did not reach it: read the file from its head.
                seek.rewound = true;
                seek.gotPicture = false;
                lastPictureTime_ = AV_NOPTS_VALUE;
                input_.rewind();
                avcodec_flush_buffers(video_.get());
                if (audio_)
                    avcodec_flush_buffers(audio_.get());
                nextSoundTime_ = AV_NOPTS_VALUE;
                restarted_ = true;
                return;
            }
        }
    }
    if (at <= seek.target) {
        // The clone takes its own reference to the picture data, because receiveVideo releases
        // `frame` right after this call. Each later candidate replaces the one before.
        seek.held.reset(av_frame_clone(frame));
        seek.heldTime = at;
        return;
    }
    // The first picture after the target: the one before it is on screen at the target.
    if (seek.held)
        queuePicture(seek.held.get(), seek.target, generation);
    // Ends the seek, and releases the held picture, before the current one is queued at its own
    // time. With a target of 0.5 s and pictures at 0.48 and 0.52 s, the queue gets times 0.5 and
    // 0.52.
    seek = SeekState();
    queuePicture(frame, at, generation);
}

void PlaybackEngine::queuePicture(const AVFrame* frame, ReferenceTime time, std::uint64_t generation)
{
    QSize size;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation != generation_)
            return;
        // The size is copied so that the slow conversion runs without the lock; the generation
        // test above spares that work for a picture nobody wants.
        size = pictureSize_;
    }
    QImage image;
    if (!size.isEmpty())
        image = pictureToImage(frame, size.width(), size.height(), &scaler_, rotation_, pixelAspect_);
    // The file's start is in microseconds, and times ten gives the 100 ns units the overlay
    // expects.
    if (overlay_ && !image.isNull())
        overlay_(image, time, fileStartMicros(input_.ctx()) * 10);
    std::unique_lock<std::mutex> lock(mutex_);
    // Checked again after the conversion, since a seek may have come meanwhile. Without the
    // generation and quit tests a full queue could block a seek or the destructor.
    wake_.wait(lock, [&] { return pictures_.size() < kHardPictures || generation != generation_ || quit_; });
    if (generation != generation_ || quit_)
        return;
    pictures_.push_back(QueuedPicture{time, std::move(image)});
    contentEnd_ = std::max(contentEnd_, time + frameStep_);
    lock.unlock();
    delivered_.notify_all();
}

void PlaybackEngine::onSound(AVFrame* frame, std::uint64_t generation)
{
    if (!resampler_) {
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, sound_.channels);
        const int r = swr_alloc_set_opts2(&resampler_, &outLayout, sound_.sampleFormat, sound_.sampleRate,
            &frame->ch_layout, static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&outLayout);
        if (r < 0 || swr_init(resampler_) < 0) {
            // Leaves the pointer null, so this sound is skipped and the next frame tries the setup
            // again.
            swr_free(&resampler_);
            return;
        }
    }
    const AVStream* st = input_.ctx()->streams[audioIndex_];
    const std::int64_t ts = frameTimestamp(frame);
    // A frame without a time continues where the last one ended; if there was none, the count
    // starts at 0 below.
    const ReferenceTime at = ts != AV_NOPTS_VALUE ? toMediaTime(input_.ctx(), st, ts) : nextSoundTime_;
    // Keep the sound continuous; follow the file's times only across a real gap or jump.
    if (nextSoundTime_ == AV_NOPTS_VALUE ||
        (at != AV_NOPTS_VALUE && std::llabs(at - nextSoundTime_) > kUnitsPerSecond / 5))
        nextSoundTime_ = at == AV_NOPTS_VALUE ? 0 : at;

    // An upper bound that includes samples still buffered in the resampler; the array is cut to
    // what was really produced.
    const int capacity = swr_get_out_samples(resampler_, frame->nb_samples);
    if (capacity <= 0)
        return;
    QByteArray bytes(capacity * sound_.bytesPerFrame(), Qt::Uninitialized);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(bytes.data())};
    const int produced =
        swr_convert(resampler_, out, capacity, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (produced <= 0)
        return;
    bytes.truncate(produced * sound_.bytesPerFrame());
    ReferenceTime chunkTime = nextSoundTime_;
    // The clock runs on the samples produced and not on the file's times, so small timestamp
    // errors under 0.2 s cause no jumps.
    nextSoundTime_ += static_cast<ReferenceTime>(produced) * kUnitsPerSecond / sound_.sampleRate;
    const ReferenceTime chunkEnd = nextSoundTime_;

    // Sound before the seek target is not heard.
    if (chunkEnd <= soundFrom_)
        return;
    if (chunkTime < soundFrom_) {
        // Cuts the chunk so that it begins at the target: one starting 100000 units (10 ms) early
        // loses 480 frames at 48000 Hz, which is 1920 bytes at 4 bytes each.
        const std::int64_t skipFrames = (soundFrom_ - chunkTime) * sound_.sampleRate / kUnitsPerSecond;
        bytes.remove(0, static_cast<int>(skipFrames * sound_.bytesPerFrame()));
        chunkTime = soundFrom_;
    }

    std::unique_lock<std::mutex> lock(mutex_);
    const std::int64_t hardBytes =
        static_cast<std::int64_t>(kHardSoundSeconds * sound_.sampleRate * sound_.bytesPerFrame());
    wake_.wait(lock, [&] { return soundBytes_ < hardBytes || generation != generation_ || quit_; });
    if (generation != generation_ || quit_)
        return;
    // With unread sound queued, soundTime_ belongs to that sound and readSound carries it forward;
    // only an empty queue takes the time of the new chunk.
    if (soundQueue_.empty())
        soundTime_ = chunkTime;
    soundBytes_ += bytes.size();
    soundQueue_.push_back(std::move(bytes));
    contentEnd_ = std::max(contentEnd_, chunkEnd);
}

}  // namespace velmora::media
