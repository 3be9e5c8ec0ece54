#pragma once
// The texts of the source list: a row's description, the output file it will give, and the
// estimated size of that file.
#include <QString>
#include <QStringList>

#include "engine/media_file_info.h"
#include "sources/video_item_data.h"

namespace velmora {

struct OutputSettings;

// Estimated output size in MB for a range of seconds at the settings' bit rates (kbit/s), with
// 8.5 % for the container.
double EstimatedOutputMb(double rangeSeconds, const OutputSettings& settings);

// The text of a row just added, from the probe of its file.
QString AddedRowText(const QString& path, const MediaFileInfo& info, const OutputSettings& settings);

// The text of a row rewritten from its conversion record; fileSizeBytes is the source's size.
QString RecordRowText(const VideoItemData& record, qint64 fileSizeBytes,
    const OutputSettings& settings);

// The characters strictly between the last separator and the last dot of the path; empty when
// the name has no dot.
QString BaseNameOf(const QString& path);

// Output folder text (used as it is) + base name + extension of the output type.
QString OutputPathFor(const QString& sourcePath, const OutputSettings& settings);

// The filter of the add-files dialog, one entry per line pair of description and patterns, in
// the form QFileDialog reads ("description (patterns)" joined by ";;").
QString AddFilesFilter();

}  // namespace velmora
