#pragma once
// The texts of the source list: a row's description, the output file it will give, and the
// estimated size of that file.
#include <QString>
#include <QStringList>

#include "engine/job/media_file_info.h"
#include "engine/plan/size_plan.h"
#include "sources/video_item_data.h"

namespace velmora {

struct OutputSettings;

// Estimated output size in MB for a range of seconds at the settings' bit rates (kbit/s), with
// 8.5 % for the container. The audio bit rate is the total over all channels, as the job takes
// it: the sound is encoded at EngineAudioKbps of it.
double EstimatedOutputMb(double rangeSeconds, const OutputSettings& settings);

// The plan that fits a range of a file into the settings' size limit.
SizePlan PlanForRange(double start, double end, const OutputSettings& settings);

// The row's last line: "Output filesize: 0.26M" with the estimate at the settings' bit rates;
// with a size limit the limit and the plan instead ("Output filesize: 300 KB   Fits 300 KB:
// 176 x 144, 12.5 fps, 41 kbps video, 4.75 kbps audio"), or the smallest limit the range
// could meet when it cannot fit.
QString OutputSizeText(double start, double end, const OutputSettings& settings);

// A row's tooltip: which phones play the file it will give (under a size limit, the plan's).
QString RowPhoneReach(double start, double end, const OutputSettings& settings);

// The row's line on what a run with phone loudness measured of the sound; empty before any.
QString LoudnessRowLine(const LoudnessReport& loudness);

// The text of a row just added, from the probe of its file; subtitleLine (SubtitleRowLine), when
// not empty, goes above the output size.
QString AddedRowText(const QString& path, const MediaFileInfo& info, const OutputSettings& settings,
    const QString& subtitleLine = QString(), double shownAspect = 0);

// The row's warning that its pictures will be stretched: the letterbox is off and the shape
// they are shown in (width / height) is more than 10 % off the output size's. Empty otherwise.
QString StretchRowLine(double shownAspect, double start, double end, const OutputSettings& settings);

// What the least-video measurement of a record depends on under the settings: codec, size,
// frame rate and range. Empty where none applies (a size limit plans its own rates).
QString CoarsestRateKey(const VideoItemData& record, const OutputSettings& settings);

// The row's line when the settings ask for less video than the encoder can make of the file
// (its measured least rate, for these settings): the rate that will come out. Empty otherwise.
QString FloorRowLine(const VideoItemData& record, const OutputSettings& settings);

// The text of a row rewritten from its conversion record (with its subtitle line when it has
// one); fileSizeBytes is the source's size.
QString RecordRowText(const VideoItemData& record, qint64 fileSizeBytes, const OutputSettings& settings);

// The characters strictly between the last separator and the last dot of the path; empty when
// the name has no dot.
QString BaseNameOf(const QString& path);

// Output folder text (used as it is) + base name + extension of the output type.
QString OutputPathFor(const QString& sourcePath, const OutputSettings& settings);

// The filter of the add-files dialog, one entry per line pair of description and patterns, in
// the form QFileDialog reads ("description (patterns)" joined by ";;").
QString AddFilesFilter();

}  // namespace velmora
