/*
 * Builds the texts of the source list from probe results, conversion records and output settings.
 * Both row texts start with the same block of stream facts and the path, then add optional lines
 * only when their helper returns something, and end with the output size. With a size limit set,
 * the size, shape and phone texts all come from one plan for the range; without one they use the
 * settings directly. A measured encoder floor counts only while its stored key equals the key
 * built from the current settings.
 */
#include "sources/row_text.h"

#include "settings/output_tables.h"

#include <QCoreApplication>

#include <cmath>

#include "base/path_text.h"
#include "engine/job/conversion_job.h"
#include "settings/job_settings.h"
#include "settings/output_settings.h"
#include "settings/phone_reach.h"
#include "sources/hms_time.h"
#include "sources/subtitle_pick.h"

namespace velmora {

namespace {

// Fractions of a second are cut, not rounded: 59.9 shows as 59 seconds.
QString Hms(double seconds) { return FormatHms(static_cast<int>(seconds)); }

// QString::number writes numbers in the C locale, whatever the user's locale.
QString InfoLines(int width, int height, double sizeMb, double duration, double frameRate, double start, double end)
{
    // All eight values go into one arg call, which fills the markers in a single pass, so text put
    // in for one marker is never searched for another. The frame count is rate times duration, an
    // estimate and not a count of pictures.
    return QCoreApplication::translate("velmora::RowText",
        "Dimension:%1 x %2   File size:%3M   Duration:%4\r\n"
        "Frame rate:%5   Frames:%6\r\n"
        "Start time:%7 <-> End time:%8\r\n")
        .arg(QString::number(width), QString::number(height), QString::number(sizeMb, 'f', 1), Hms(duration),
            QString::number(frameRate, 'f', 3), QString::number(frameRate * duration, 'f', 1), Hms(start), Hms(end));
}

}  // namespace

double EstimatedOutputMb(double rangeSeconds, const OutputSettings& settings)
{
    // The sound at the rate the engine is given for it, the same number as the run's "-ab".
    const double kbits =
        static_cast<double>(EngineAudioKbps(settings.audioBitrate, settings.channels, soundCodecName(settings))) +
        settings.videoBitrate;
    // 0.0001220703125 is 1 / 8192: kilobits to kilobytes (8), then to megabytes (1024). 60 s at
    // 500 kbit/s in total is 30000 kbit, or 3.66 MB, and 3.97 MB with the container's share.
    return rangeSeconds * kbits * 0.0001220703125 * 1.085;
}

SizePlan PlanForRange(double start, double end, const OutputSettings& settings)
{
    // The planner works on a job's fields, so a job is filled just for this calculation and
    // dropped with the function. Nothing is converted. The callers in these texts come here only
    // when sizeLimitKb is above 0.
    ConversionJob job;
    copyOutputSettings(settings, job);
    job.m_dStartTime = start;
    job.m_dEndTime = end;
    job.m_nSizeLimitKb = settings.sizeLimitKb;
    return job.PlanSizeLimit();
}

QString OutputSizeText(double start, double end, const OutputSettings& settings)
{
    // Zero or less means no limit, and only then is the size an estimate from the bit rates.
    if (settings.sizeLimitKb <= 0)
        return QCoreApplication::translate("velmora::RowText", "Output filesize: %1M")
            .arg(QString::number(EstimatedOutputMb(end - start, settings), 'f', 2));
    const SizePlan plan = PlanForRange(start, end, settings);
    const QString limit = QString::fromStdString(LimitText(plan.limitBytes));
    if (plan.fits)
        return QCoreApplication::translate("velmora::RowText", "Output filesize: %1   %2")
            .arg(limit, QString::fromStdString(DescribeSizePlan(plan)));
    // The marker %1 stands twice in the text, and both places get the limit that was asked for; %2
    // is the smallest limit the plan found for this range.
    return QCoreApplication::translate("velmora::RowText", "Output filesize: %1   Cannot fit %1: needs %2")
        .arg(limit, QString::fromStdString(LimitText(plan.smallestLimitBytes)));
}

QString RowPhoneReach(double start, double end, const OutputSettings& settings)
{
    if (settings.sizeLimitKb <= 0)
        return phoneReachText(settings);
    // Under a size limit the plan decides size, rate and bit rate.
    const SizePlan plan = PlanForRange(start, end, settings);
    // A copy takes the plan's values, so the phone check sees what will be encoded while the
    // caller's settings stay as they were.
    OutputSettings planned = settings;
    planned.frameWidth = plan.width;
    planned.frameHeight = plan.height;
    planned.frameRate = plan.frameRate;
    planned.videoBitrate = plan.videoKbps;
    return phoneReachText(planned);
}

QString LoudnessRowLine(const LoudnessReport& loudness)
{
    // No measurement gives an empty string, which RecordRowText takes as no line at all.
    if (!loudness.measured)
        return QString();
    if (loudness.left_as_is)
        return QCoreApplication::translate("velmora::RowText", "Loudness: silent or nearly, left as it is");
    // QString::number writes a minus but no plus, so the plus is put in front by hand: a gain of
    // 3.5 reads "+3.5 dB", one of -2 reads "-2.0 dB".
    return QCoreApplication::translate("velmora::RowText", "Loudness: %1 LUFS, true peak %2 dBTP, set with %3 dB")
        .arg(QString::number(loudness.source_lufs, 'f', 1), QString::number(loudness.source_peak_dbtp, 'f', 1),
            (loudness.gain_db >= 0 ? QStringLiteral("+") : QString()) + QString::number(loudness.gain_db, 'f', 1));
}

QString StretchRowLine(double shownAspect, double start, double end, const OutputSettings& settings)
{
    // Players that ignore the pixel shape (H.263 has no field for it) show the stored size.
    constexpr double kStretchSlack = 0.10;
    // A shape of 0 stands for a file without video; leaving here also keeps it from being the
    // divisor below.
    if (settings.keepAspect || shownAspect <= 0)
        return QString();
    int width = settings.frameWidth, height = settings.frameHeight;
    // Under a size limit the plan may choose another frame size, so the shape is compared with the
    // plan's size and not with the one in the settings.
    if (settings.sizeLimitKb > 0) {
        const SizePlan plan = PlanForRange(start, end, settings);
        width = plan.width;
        height = plan.height;
    }
    if (width <= 0 || height <= 0)
        return QString();
    // Above 1 the picture comes out too wide, below 1 too narrow. A 1.78:1 picture made 176 x 144
    // (1.22) gives 0.69 and gets the line; a 1.33:1 picture made 320 x 240 gives about 1 and gets
    // none.
    const double stretch = (static_cast<double>(width) / height) / shownAspect;
    if (std::fabs(stretch - 1) <= kStretchSlack)
        return QString();
    return QCoreApplication::translate("velmora::RowText",
        "Stretched: shown %1:1, made %2 x %3 (%4 times as wide); tick \"Add Letterbox to Keep Aspect\" to keep its shape")
        .arg(QString::number(shownAspect, 'f', 2), QString::number(width), QString::number(height),
            QString::number(stretch, 'f', 2));
}

// Writes the row before any run or background measurement, so it has no loudness or floor line.
// The range is the whole file, from 0 to its duration.
QString AddedRowText(const QString& path, const MediaFileInfo& info, const OutputSettings& settings,
    const QString& subtitleLine, double shownAspect)
{
    // Times count from the first picture or sound, not from the container's clock.
    const double duration = info.duration;
    const double start = 0;
    // info.size is divided by 1024 once to give megabytes, so it is taken as kilobytes;
    // RecordRowText starts from bytes and divides by 1048576.
    QString text =
        InfoLines(info.width, info.height, info.size / 1024.0, duration, info.frame_rate, start, start + duration);
    text += path;
    if (!subtitleLine.isEmpty())
        text += QLatin1Char('\n') + subtitleLine;
    const QString stretch = StretchRowLine(shownAspect, start, start + duration, settings);
    if (!stretch.isEmpty())
        text += QLatin1Char('\n') + stretch;
    text += QLatin1Char('\n') + OutputSizeText(start, start + duration, settings);
    return text;
}

QString CoarsestRateKey(const VideoItemData& record, const OutputSettings& settings)
{
    // The coarsest rate is measured for the MPEG encoders, whose floor is what a low rate meets;
    // x264's quantiser goes far coarser, so H.264 has no floor worth a line.
    if (settings.sizeLimitKb > 0 || record.width <= 0 || record.end <= record.start ||
        settings.videoCodecIndex == kCodecH264)
        return QString();
    // The asked video bit rate is left out on purpose of the key: changing it keeps a measurement
    // valid, while a new codec, size, frame rate or range makes it stale. The numbers have fixed
    // decimals because keys are compared as text, for example "176x144 12.500 0.00-60.00" after
    // the codec name.
    return QStringLiteral("%1 %2x%3 %4 %5-%6")
        .arg(QString::fromLatin1(videoCodecName(settings)))
        .arg(settings.frameWidth)
        .arg(settings.frameHeight)
        .arg(settings.frameRate, 0, 'f', 3)
        .arg(record.start, 0, 'f', 2)
        .arg(record.end, 0, 'f', 2);
}

namespace {

// The measured least rate when it is for these settings and above what they ask; else 0.
double FloorAboveAsked(const VideoItemData& record, const OutputSettings& settings)
{
    // A little over the ask before it is worth a word: the measure is good to some per cent.
    constexpr double kWorthSaying = 1.05;
    // The empty test matters: CoarsestRateKey returns an empty key where no floor applies, and an
    // empty stored key would otherwise match it.
    if (record.floorKbps <= 0 || record.floorKey.isEmpty() || record.floorKey != CoarsestRateKey(record, settings))
        return 0;
    // With 100 kbit/s asked, a floor of 104 is ignored and one of 110 is returned.
    return record.floorKbps > settings.videoBitrate * kWorthSaying ? record.floorKbps : 0;
}

}  // namespace

QString FloorRowLine(const VideoItemData& record, const OutputSettings& settings)
{
    const double floor = FloorAboveAsked(record, settings);
    if (floor <= 0)
        return QString();
    // The floor is rounded up to a whole number, as RecordRowText does for its size estimate, so
    // the two lines agree. Four significant digits keep a rate such as 29.97 whole and show 25
    // without decimals.
    return QCoreApplication::translate("velmora::RowText",
        "Video: about %1 kbps will come out, not %2: at %3 x %4 and %5 fps the encoder cannot make this file smaller")
        .arg(QString::number(std::ceil(floor)), QString::number(settings.videoBitrate),
            QString::number(settings.frameWidth), QString::number(settings.frameHeight),
            QString::number(settings.frameRate, 'g', 4));
}

// Rewrites the row from its record: facts and path, then the subtitle, loudness, stretch and floor
// lines where there are any, and the output size last.
QString RecordRowText(const VideoItemData& record, qint64 fileSizeBytes, const OutputSettings& settings)
{
    QString text = InfoLines(record.width, record.height, fileSizeBytes / 1048576.0, record.duration, record.frameRate,
        record.start, record.end);
    text += record.sourcePath;
    const QString subtitleLine = SubtitleRowLine(record, settings);
    if (!subtitleLine.isEmpty())
        text += QLatin1Char('\n') + subtitleLine;
    const QString loudnessLine = LoudnessRowLine(record.loudness);
    if (!loudnessLine.isEmpty())
        text += QLatin1Char('\n') + loudnessLine;
    const QString stretch = StretchRowLine(record.shownAspect, record.start, record.end, settings);
    if (!stretch.isEmpty())
        text += QLatin1Char('\n') + stretch;
    // Where the encoder cannot come down to the asked rate, the size follows what it will write.
    const double floor = FloorAboveAsked(record, settings);
    if (floor > 0) {
        text += QLatin1Char('\n') + FloorRowLine(record, settings);
        // A floor above 0 implies that no size limit is set, since the key is empty under one.
        // OutputSizeText therefore takes its estimate branch and uses the raised bit rate of this
        // copy.
        OutputSettings reached = settings;
        reached.videoBitrate = static_cast<int>(std::ceil(floor));
        text += QLatin1Char('\n') + OutputSizeText(record.start, record.end, reached);
    } else {
        text += QLatin1Char('\n') + OutputSizeText(record.start, record.end, settings);
    }
    return text;
}

// The path goes through UTF-8 both ways, so names outside Latin-1 survive.
QString BaseNameOf(const QString& path) { return QString::fromStdString(FileNameWithoutExtension(path.toStdString())); }

QString OutputPathFor(const QString& sourcePath, const OutputSettings& settings)
{
    // Nothing is put between the parts: the folder text must end in its separator and the
    // extension must bring its own dot. Sources with the same base name in different folders get
    // the same output path.
    return settings.outputFolder + BaseNameOf(sourcePath) + QString::fromLatin1(outputExtension(settings));
}

QString AddFilesFilter()
{
    struct Entry {
        const char* description;
        const char* patterns;
    };
    // QT_TRANSLATE_NOOP only marks a text for the translation tools; the lookup happens in the
    // loop below, and its context must be the same "velmora::RowText". Descriptions without the
    // mark go through the same lookup and come back unchanged when no translation exists.
    static const Entry kEntries[] = {
        {QT_TRANSLATE_NOOP("velmora::RowText", "All Supported Video Media Format"),
            "*.avi; *.divx; *.div; *.xvid; *.mpeg; *.mpg; *.wmv; *.asf; *.asx; *.rm; *.rmvb; *.dat; "
            "*.mov; *.swf; *.mp4; *.m4v; *.3gp; *.3g2; *.mkv; *.webm; *.mts; *.m2ts; *.ts; *.vob; *.flv; *.ogv"},
        {"AVI (*.avi)", "*.avi"},
        {"DivX (*.divx; *.div)", "*.divx; *.div"},
        {"Xvid (*.xvid)", "*.xvid"},
        {"MPEG (*.mpeg; *.mpg)", "*.mpeg; *mpg"},
        {"WMV (*.wmv)", "*.wmv"},
        {"ASF (*.asf)", "*.asf"},
        {"ASX (*.asx)", "*.asx"},
        {QT_TRANSLATE_NOOP("velmora::RowText", "Real Player Fomat(*.rm;*.rmvb)"), "*.rm; *.rmvb"},
        {QT_TRANSLATE_NOOP("velmora::RowText", "VCD Format (*.dat)"), "*.dat"},
        {QT_TRANSLATE_NOOP("velmora::RowText", "Quick Time Format (*.mov)"), "*.mov"},
        {"SWF (*.swf)", "*.swf"},
        // What today's phones, cameras, discs and downloads hold.
        {QT_TRANSLATE_NOOP("velmora::RowText",
             "Phone and camera video (*.mp4; *.m4v; *.3gp; *.3g2; *.mkv; *.webm; *.mts; *.m2ts; *.ts; "
             "*.vob; *.flv; *.ogv)"),
            "*.mp4; *.m4v; *.3gp; *.3g2; *.mkv; *.webm; *.mts; *.m2ts; *.ts; *.vob; *.flv; *.ogv"},
        {QT_TRANSLATE_NOOP("velmora::RowText", "All files (*)"), "*"},
    };
    QStringList filters;
    for (const Entry& e : kEntries) {
        // QFileDialog separates patterns by blanks and reads them from the last parentheses.
        const QString patterns = QString::fromLatin1(e.patterns).replace(QLatin1String("; "), QLatin1String(" "));
        // Descriptions after the first are indented by five tabs in the dialog's list.
        const QString indent = filters.isEmpty() ? QString() : QStringLiteral("\t\t\t\t\t");
        // The patterns get parentheses of their own at the end even where the description already
        // shows some: "DivX (*.divx; *.div) (*.divx *.div)". The dialog reads the last pair, so a
        // translated description cannot change which files are matched.
        filters << indent + QCoreApplication::translate("velmora::RowText", e.description) + QStringLiteral(" (") +
                patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace velmora
