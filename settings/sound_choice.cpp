/*
 * Keeps the sound part of an OutputSettings record in step with its codec: one set of functions
 * lists the texts for the boxes, the other takes a chosen row and writes it back. Row index and
 * actual value are stored together, and every setter here updates both. AMR-NB goes through the
 * program's fixed tables, any other codec through its SoundCodecRow, so each function branches on
 * isAmrNb first. Row numbers mean the same in the text lists and the setters only while the codec
 * stays the same.
 */
#include "settings/sound_choice.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>

#include "engine/plan/output_codecs.h"
#include "settings/output_settings.h"
#include "settings/output_tables.h"

namespace velmora {

namespace {

bool isAmrNb(const OutputSettings& s) { return soundCodecOf(s).id == SoundCodecId::AmrNb; }

// The row of `values` nearest to `value`.
int nearestRow(const std::vector<int>& values, int value)
{
    // Only a strictly smaller distance replaces the best row, so a tie keeps the earlier one: for
    // 40 in {24, 32, 48} the distances are 16, 8 and 8, which gives row 1. An empty list also
    // gives 0, so callers that index with the result need at least one value.
    int best = 0;
    for (size_t i = 1; i < values.size(); ++i)
        if (std::abs(values[i] - value) < std::abs(values[static_cast<size_t>(best)] - value))
            best = static_cast<int>(i);
    return best;
}

template <typename T, int N> QStringList texts(const T (&table)[N])
{
    QStringList list;
    for (const char* text : table)
        list << QString::fromLatin1(text);
    return list;
}

}  // namespace

const SoundCodecRow& soundCodecOf(const OutputSettings& settings)
{
    return SoundCodecByKey(soundCodecName(settings));
}

QStringList soundQualityTexts(const OutputSettings& settings)
{
    if (isAmrNb(settings))
        return texts(kAudioQualityTexts);
    QStringList list;
    for (int kbps : soundCodecOf(settings).kbps)
        list << QStringLiteral("%1 kbps").arg(kbps);
    return list;
}

QStringList soundChannelTexts(const OutputSettings& settings)
{
    // The window's own text for mono, as its form has it.
    QStringList list{QCoreApplication::translate("MainDialog", kChannelTexts[0])};
    if (!isAmrNb(settings) && soundCodecOf(settings).maxChannels >= 2)
        list << QCoreApplication::translate("velmora::SoundChoice", "2 Channels, Stereo");
    return list;
}

QStringList soundRateTexts(const OutputSettings& settings)
{
    if (isAmrNb(settings))
        return texts(kSampleRateTexts);
    QStringList list;
    for (int rate : soundCodecOf(settings).sampleRates)
        list << QStringLiteral("%1 hz").arg(rate);
    return list;
}

void chooseSoundCodec(OutputSettings& settings, int codecIndex)
{
    // An index outside the codec table leaves the whole record as it was.
    if (codecIndex < 0 || codecIndex >= static_cast<int>(SoundCodecs().size()))
        return;
    // Stored before anything else, because isAmrNb and soundCodecOf below look the codec up from
    // the record.
    settings.soundCodecIndex = codecIndex;
    if (isAmrNb(settings)) {
        settings.audioQualityIndex = 0;
        settings.audioBitrate = kAudioBitrates[0];
        settings.channelIndex = 0;
        settings.channels = kChannelCounts[0];
        settings.sampleRateIndex = 0;
        settings.sampleRate = kSampleRates[0];
        return;
    }
    const SoundCodecRow& row = soundCodecOf(settings);
    // Only the values are set here; fitSoundChoice then finds the rows that belong to them. It
    // would also move a default that is missing from the codec's own list to the nearest entry.
    settings.audioBitrate = row.defaultKbps;
    settings.channels = 1;
    settings.sampleRate = row.defaultSampleRate;
    fitSoundChoice(settings);
}

// True means the row was accepted, even if it was already the chosen one; on false the record is
// untouched. The same holds for the channel and rate setters below.
bool chooseSoundQuality(OutputSettings& settings, int row)
{
    if (isAmrNb(settings)) {
        if (!inTable(kAudioBitrates, row))
            return false;
        settings.audioQualityIndex = row;
        settings.audioBitrate = kAudioBitrates[row];
        return true;
    }
    const std::vector<int>& kbps = soundCodecOf(settings).kbps;
    if (row < 0 || row >= static_cast<int>(kbps.size()))
        return false;
    settings.audioQualityIndex = row;
    settings.audioBitrate = kbps[static_cast<size_t>(row)];
    return true;
}

bool chooseSoundChannels(OutputSettings& settings, int row)
{
    if (isAmrNb(settings)) {
        if (!inTable(kChannelCounts, row))
            return false;
        settings.channelIndex = row;
        settings.channels = kChannelCounts[row];
        return true;
    }
    if (row < 0 || row >= soundCodecOf(settings).maxChannels)
        return false;
    // Rows count from 0 and channels from 1: row 0 is mono, row 1 is stereo.
    settings.channelIndex = row;
    settings.channels = row + 1;
    return true;
}

bool chooseSoundRate(OutputSettings& settings, int row)
{
    if (isAmrNb(settings)) {
        if (!inTable(kSampleRates, row))
            return false;
        settings.sampleRateIndex = row;
        settings.sampleRate = kSampleRates[row];
        return true;
    }
    const std::vector<int>& rates = soundCodecOf(settings).sampleRates;
    if (row < 0 || row >= static_cast<int>(rates.size()))
        return false;
    settings.sampleRateIndex = row;
    settings.sampleRate = rates[static_cast<size_t>(row)];
    return true;
}

void fitSoundChoice(OutputSettings& settings)
{
    // AMR-NB records are left exactly as they are, indices included.
    if (isAmrNb(settings))
        return;
    const SoundCodecRow& row = soundCodecOf(settings);
    settings.audioQualityIndex = nearestRow(row.kbps, settings.audioBitrate);
    settings.audioBitrate = row.kbps[static_cast<size_t>(settings.audioQualityIndex)];
    // std::clamp needs maxChannels to be at least 1. A record with 2 channels moved to a mono
    // codec becomes 1 channel, row 0.
    settings.channels = std::clamp(settings.channels, 1, row.maxChannels);
    settings.channelIndex = settings.channels - 1;
    settings.sampleRateIndex = nearestRow(row.sampleRates, settings.sampleRate);
    settings.sampleRate = row.sampleRates[static_cast<size_t>(settings.sampleRateIndex)];
}

}  // namespace velmora
