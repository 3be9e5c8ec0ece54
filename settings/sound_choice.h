#pragma once
// The sound boxes of the output panel follow the sound codec: AMR-NB keeps the program's own
// lists (quality, channels, sample rate, as the settings file has always stored them), the other
// codecs of engine/plan/output_codecs.h offer their own rates, channels and sample rates.
#include <QStringList>

namespace velmora {

struct OutputSettings;
struct SoundCodecRow;

// The row of the record's sound codec.
const SoundCodecRow& soundCodecOf(const OutputSettings& settings);

// The texts of the three boxes for the record's codec.
QStringList soundQualityTexts(const OutputSettings& settings);
QStringList soundChannelTexts(const OutputSettings& settings);
QStringList soundRateTexts(const OutputSettings& settings);

// A new sound codec: its default rate, mono and its default sample rate (AMR-NB: the program's
// first rows).
void chooseSoundCodec(OutputSettings& settings, int codecIndex);
// A row of one of the boxes; rows outside the box's list are ignored. False when nothing changed.
bool chooseSoundQuality(OutputSettings& settings, int row);
bool chooseSoundChannels(OutputSettings& settings, int row);
bool chooseSoundRate(OutputSettings& settings, int row);

// For a codec other than AMR-NB, the rows that show the record's values (a value not in the
// codec's lists is moved to the nearest one that is).
void fitSoundChoice(OutputSettings& settings);

}  // namespace velmora
