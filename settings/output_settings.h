#pragma once
// The output settings the main window keeps for its whole life: every panel choice as a table
// index plus the table's value, and the values that have no table. The panel writes them as the
// user changes a control, the batch run copies them into each conversion, the Advanced Settings
// dialog edits the two flags and the file number, and Settings.ini keeps them between starts.
// Starting values are the ones a first start without Settings.ini shows.
#include <QString>

namespace velmora {

// Home + "/Velmora3GPFolder/".
QString defaultOutputFolder();

// What is drawn into the pictures as subtitles (the "Subtitles" box's rows before the languages).
enum SubtitleChoice {
    kSubtitlesOff = 0,
    kFirstSubtitleStream = 1,
    kSubtitleFileBeside = 2,
    kSubtitleLanguage = 3,  // the first stream in OutputSettings::subtitleLanguage
};

struct OutputSettings {
    // Frame size: resolution box row, and the size itself (the size can leave the table through
    // the width and height edits and profiles).
    int resolutionIndex = 0;
    int frameWidth = 128;
    int frameHeight = 96;

    int videoCodecIndex = 0;  // 0 H.263, 1 MPEG-4, 2 H.264 (kVideoCodecNames)

    int frameRateIndex = 2;   // kFrameRates
    double frameRate = 25.0;  // frames per second

    int videoBitrate = 118;  // kbit/s

    // The sound codec: a row of engine/plan/output_codecs.h's SoundCodecs(), 0 AMR-NB. For AMR-NB
    // the three indices below are rows of kAudioBitrates, kChannelCounts and kSampleRates; for
    // the other codecs, rows of that codec's own lists (sound_choice.h).
    int soundCodecIndex = 0;

    int audioQualityIndex = 0;  // kAudioBitrates
    int audioBitrate = 12;      // kbit/s

    int channelIndex = 0;  // kChannelCounts
    int channels = 1;

    int sampleRateIndex = 0;  // kSampleRates
    int sampleRate = 8000;    // Hz

    int outputTypeIndex = 0;  // 0 ".3gp", 1 ".3g2" (kOutputExtensions)

    bool keepAspect = false;  // letterbox: pad to keep the source's aspect
    int volume = 100;         // percent, 100 = unchanged
    int aspectRatio = 1;      // 0 "4:3", 1 "16:9"; kept and shown only

    QString outputFolder = defaultOutputFolder();  // with a trailing separator once normalised

    bool twoPass = false;
    bool shutDown = false;   // power off when a batch run ends
    int fileNumber = 20005;  // advanced by every batch run

    int profileIndex = 0;  // current row of the profile box; -1 when there is no profile

    int sizeLimitKb = 0;     // every output fits this many KB (1 KB = 1000 bytes); 0: no limit
    QString addFilesFolder;  // where the add-files dialog opens; empty: the dialog's own choice

    int subtitleChoice = kSubtitlesOff;  // SubtitleChoice
    QString subtitleLanguage;            // the stream language's code ("eng") for kSubtitleLanguage

    bool phoneLoudness = false;  // the sound measured and set to a loudness for a phone's speaker
};

// "h263", "mpeg4" or "h264" for the codec index (an unknown index gives "h263").
const char* videoCodecName(const OutputSettings& settings);

// Moves the frame size to the nearest one the chosen codec can encode (each side rounded to the
// codec's step, within the size controls' range) and says so in the debug log, naming where the
// size came from. True when it changed.
bool legalizeFrameSize(OutputSettings& settings, const char* from);

// The sound codec's key ("amr_nb", "amr_wb", "aac"); an unknown index gives "amr_nb".
const char* soundCodecName(const OutputSettings& settings);

// ".3gp" or ".3g2" for the output type index (an unknown index gives ".3gp").
const char* outputExtension(const OutputSettings& settings);

}  // namespace velmora
