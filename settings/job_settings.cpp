/*
 * Copies the settings one way into the job, through plain assignments, two setters and bounded
 * string copies; the settings are only read.
 */
#include "settings/job_settings.h"

#include "engine/job/conversion_job.h"

#include <cstring>

namespace velmora {

void copyOutputSettings(const OutputSettings& settings, ConversionJob& job)
{
    job.m_bFixAspect = settings.keepAspect;
    job.SetFrameSize(settings.frameWidth, settings.frameHeight);
    job.SetVolume(settings.volume);
    job.m_nVideoBitrate = settings.videoBitrate;
    job.m_nAudioBitrate = settings.audioBitrate;
    job.m_dFrameRate = settings.frameRate;
    job.m_nChannels = settings.channels;
    job.m_bTwoPass = settings.twoPass;
    job.m_nSampleRate = settings.sampleRate;
    job.m_bPhoneLoudness = settings.phoneLoudness;
    // strncpy adds no terminator when the name fills the count, so the next line sets the last
    // byte; longer names are cut.
    std::strncpy(job.m_szVideoCodec, videoCodecName(settings), sizeof(job.m_szVideoCodec) - 1);
    job.m_szVideoCodec[sizeof(job.m_szVideoCodec) - 1] = '\0';
    // The sizeof bound holds only while this member is an array, not a pointer.
    std::strncpy(job.m_szAudioCodec, soundCodecName(settings), sizeof(job.m_szAudioCodec) - 1);
    job.m_szAudioCodec[sizeof(job.m_szAudioCodec) - 1] = '\0';
}

}  // namespace velmora
