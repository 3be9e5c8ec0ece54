/*
 * Decides which subtitles of a source are drawn and words the result for its row. pickSubtitles()
 * follows the user's choice to a stream or to the file beside the source, and pickStream() turns a
 * stream into the engine argument or a reason against it. SubtitleRowLine() asks pickSubtitles()
 * too, so the row reports the same pick. An empty argument means that nothing is drawn.
 */
#include "sources/subtitle_pick.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include "settings/language_name.h"
#include "settings/output_settings.h"
#include "sources/video_item_data.h"

namespace velmora {

namespace {

// "Spanish (ass)"; the format alone when the stream names no language.
QString streamText(const SubtitleStreamInfo& stream)
{
    const QString format = QString::fromStdString(stream.format);
    if (stream.language.empty())
        return format;
    // The two-argument arg() fills both places in one pass, so a percent sign in the language name
    // is not taken for a place marker.
    return QStringLiteral("%1 (%2)").arg(languageName(QString::fromStdString(stream.language)), format);
}

// The index is not checked here; callers pass one that exists in subtitleStreams.
SubtitlePick pickStream(const VideoItemData& record, int index)
{
    const SubtitleStreamInfo& stream = record.subtitleStreams[static_cast<size_t>(index)];
    SubtitlePick pick;
    if (!stream.text) {
        pick.whyNone = QCoreApplication::translate(
            "velmora::SubtitlePick", "its subtitles are pictures (%1), only text subtitles can be drawn")
                           .arg(QString::fromStdString(stream.format));
        return pick;
    }
    // The number is the position among the subtitle streams, counted from 0: the second one gives
    // "0:s:1".
    pick.argument = QStringLiteral("0:s:%1").arg(index);
    pick.drawn = streamText(stream);
    return pick;
}

}  // namespace

SubtitlePick pickSubtitles(const OutputSettings& settings, const VideoItemData& record)
{
    const int streams = static_cast<int>(record.subtitleStreams.size());
    switch (settings.subtitleChoice) {
    case kFirstSubtitleStream:
        if (streams == 0)
            return {QString(), QString(),
                QCoreApplication::translate("velmora::SubtitlePick", "it has no subtitle stream")};
        return pickStream(record, 0);
    case kSubtitleFileBeside:
        if (record.subtitleFile.isEmpty())
            return {QString(), QString(),
                QCoreApplication::translate("velmora::SubtitlePick", "no subtitle file of its name is beside it")};
        // The engine gets the path as recorded, the row only the file name.
        return {record.subtitleFile, QFileInfo(record.subtitleFile).fileName(), QString()};
    case kSubtitleLanguage:
        // The codes are compared as exact text, and the first stream that matches is taken.
        for (int i = 0; i < streams; ++i)
            if (QString::fromStdString(record.subtitleStreams[static_cast<size_t>(i)].language) ==
                settings.subtitleLanguage)
                return pickStream(record, i);
        return {QString(), QString(),
            QCoreApplication::translate("velmora::SubtitlePick", "it has no subtitles in %1")
                .arg(settings.subtitleLanguage)};
    // With kSubtitlesOff all three texts stay empty: nothing was asked for, so no reason is given.
    default: return {};
    }
}

QString SubtitleRowLine(const VideoItemData& record, const OutputSettings& settings)
{
    QStringList parts;
    for (const SubtitleStreamInfo& stream : record.subtitleStreams)
        parts << streamText(stream);
    QString line = parts.join(QStringLiteral(", "));
    if (!record.subtitleFile.isEmpty()) {
        const QString beside = QCoreApplication::translate("velmora::SubtitlePick", "beside it: %1")
                                   .arg(QFileInfo(record.subtitleFile).fileName());
        line = line.isEmpty() ? beside : line + QStringLiteral("; ") + beside;
    }
    const SubtitlePick pick = pickSubtitles(settings, record);
    // With one stream and a file that is picked, the line reads "Spanish (ass); beside it:
    // film.srt   Drawn: film.srt". With the choice off, the pick is left out.
    if (settings.subtitleChoice != kSubtitlesOff)
        line += (line.isEmpty() ? QString() : QStringLiteral("   ")) +
            (pick.argument.isEmpty()
                    ? QCoreApplication::translate("velmora::SubtitlePick", "None drawn: %1").arg(pick.whyNone)
                    : QCoreApplication::translate("velmora::SubtitlePick", "Drawn: %1").arg(pick.drawn));
    return line.isEmpty() ? QString() : QCoreApplication::translate("velmora::SubtitlePick", "Subtitles: %1").arg(line);
}

}  // namespace velmora
