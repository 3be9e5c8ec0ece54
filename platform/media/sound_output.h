#pragma once
// The sound of a playback graph: pulls the decoded sound from the graph's engine into a
// QAudioSink on the default output device, and tells which media time is being heard, so that
// the pictures can follow the sound. Lives on the user-interface thread.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QIODevice>
#include <memory>

#include "platform/media/media_result.h"
#include "platform/media/playback_engine.h"

class QAudioSink;

namespace velmora::media {

class SoundOutput : public QIODevice {
    Q_OBJECT
public:
    // The default output device and the format to feed it; false when there is no device (or
    // sound is switched off), and playback is then silent.
    static bool findOutput(QAudioDevice* device, QAudioFormat* format, PcmFormat* pcm);
    static void setAllowed(bool allowed);

    SoundOutput(
        PlaybackEngine* engine, const QAudioDevice& device, const QAudioFormat& format, QObject* parent = nullptr);
    ~SoundOutput() override;

    void play();   // starts, or resumes after pause()
    void pause();  // holds what the device has
    void stop();   // drops what the device has

    // The media time being heard; false while nothing real is playing (stopped, starved).
    bool position(ReferenceTime* time) const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    PlaybackEngine* engine_;
    QAudioSink* sink_;
    int bytesPerSecond_;
    int bytesPerFrame_;
    bool started_ = false;
    bool starving_ = true;
    qint64 handedOutBytes_ = 0;       // everything given to the sink since start, silence too
    ReferenceTime handedOutEnd_ = 0;  // media time just after the last real sound given
};

}  // namespace velmora::media
