/*
 * Feeds decoded sound to the audio device and works out which media time is being heard. The sink
 * pulls through readData, which hands over engine sound or short silence and updates a byte count;
 * position sets that count against the sink's own progress. After a stop, the next play starts
 * counting afresh.
 */
#include "platform/media/sound_output.h"

#include <QAudioSink>
#include <QMediaDevices>
#include <atomic>
#include <algorithm>
#include <cstring>

namespace velmora::media {

namespace {
std::atomic<bool> g_allowed{true};
}

void SoundOutput::setAllowed(bool allowed) { g_allowed = allowed; }

bool SoundOutput::findOutput(QAudioDevice* device, QAudioFormat* format, PcmFormat* pcm)
{
    if (!g_allowed)
        return false;
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull())
        return false;
    QAudioFormat wanted = output.preferredFormat();
    if (wanted.sampleRate() <= 0)
        wanted.setSampleRate(48000);
    // More than two channels, or an unset count, becomes stereo and mono stays mono: 6 gives 2, 0
    // gives 2, 1 gives 1.
    wanted.setChannelCount(wanted.channelCount() >= 2 || wanted.channelCount() <= 0 ? 2 : 1);
    wanted.setSampleFormat(QAudioFormat::Int16);
    if (!output.isFormatSupported(wanted)) {
        wanted.setSampleFormat(QAudioFormat::Float);
        if (!output.isFormatSupported(wanted))
            return false;
    }
    *device = output;
    *format = wanted;
    pcm->sampleRate = wanted.sampleRate();
    pcm->channels = wanted.channelCount();
    pcm->sampleFormat = wanted.sampleFormat() == QAudioFormat::Float ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
    return true;
}

SoundOutput::SoundOutput(
    PlaybackEngine* engine, const QAudioDevice& device, const QAudioFormat& format, QObject* parent)
    : QIODevice(parent), engine_(engine), sink_(new QAudioSink(device, format, this)),
      bytesPerSecond_(format.bytesForDuration(1000000)), bytesPerFrame_(std::max(1, format.bytesPerFrame()))
{
    // About a tenth of a second in the device: short enough for pause and seek to feel direct.
    sink_->setBufferSize(format.bytesForDuration(100000));
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

SoundOutput::~SoundOutput() { sink_->stop(); }

void SoundOutput::play()
{
    if (!started_) {
        // The sink measures processed time from its start, so this count must restart with it, or
        // position would compare two different spans.
        handedOutBytes_ = 0;
        starving_ = true;
        started_ = true;
        sink_->start(this);
    } else {
        sink_->resume();
    }
}

void SoundOutput::pause()
{
    if (started_)
        sink_->suspend();
}

void SoundOutput::stop()
{
    if (started_)
        sink_->stop();
    started_ = false;
}

bool SoundOutput::position(ReferenceTime* time) const
{
    if (!started_ || starving_ || bytesPerSecond_ <= 0)
        return false;
    // What was handed out but not yet processed is still to be heard, so it is taken off the end
    // time. At 192000 bytes per second, 19200 bytes are 100000 us; with 60000 us processed, 40000
    // us remain, or 400000 units of 100 ns.
    const qint64 handedOutUs = handedOutBytes_ * 1000000 / bytesPerSecond_;
    const qint64 bufferedUs = handedOutUs - sink_->processedUSecs();
    *time = handedOutEnd_ - (bufferedUs > 0 ? bufferedUs * 10 : 0);
    return true;
}

qint64 SoundOutput::bytesAvailable() const { return 1 << 20; }

qint64 SoundOutput::readData(char* data, qint64 maxSize)
{
    ReferenceTime first = 0;
    const qint64 got = engine_->readSound(data, maxSize, &first);
    if (got > 0) {
        starving_ = false;
        handedOutEnd_ = first + got * kUnitsPerSecond / bytesPerSecond_;
        handedOutBytes_ += got;
        return got;
    }
    if (engine_->soundEnded()) {
        starving_ = true;
        return 0;
    }
    // Decoding is behind: keep the device going with silence; the pictures follow the wall
    // clock meanwhile.
    starving_ = true;
    // At most 20 ms per call, cut to whole frames so channels stay aligned. The silence counts as
    // bytes but leaves handedOutEnd_ alone, since no media time passed.
    qint64 silence = std::min<qint64>(maxSize, bytesPerSecond_ / 50);
    silence -= silence % bytesPerFrame_;
    std::memset(data, 0, static_cast<size_t>(silence));
    handedOutBytes_ += silence;
    return silence;
}

}  // namespace velmora::media
