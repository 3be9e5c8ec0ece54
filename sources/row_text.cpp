#include "sources/row_text.h"

#include "base/path_text.h"
#include "engine/conversion_job.h"
#include "settings/job_settings.h"
#include "settings/output_settings.h"
#include "settings/phone_reach.h"
#include "sources/hms_time.h"

namespace velmora {

namespace {

// Numbers go through QString::asprintf, which formats in the C locale whatever the user's locale.
QString Hms(double seconds) { return FormatHms(static_cast<int>(seconds)); }

}  // namespace

double EstimatedOutputMb(double rangeSeconds, const OutputSettings& settings)
{
    const double kbits = static_cast<double>(settings.channels) * settings.audioBitrate + settings.videoBitrate;
    return rangeSeconds * kbits * 0.0001220703125 * 1.085;
}

SizePlan PlanForRange(double start, double end, const OutputSettings& settings)
{
    ConversionJob job;
    copyOutputSettings(settings, job);
    job.m_dStartTime = start;
    job.m_dEndTime = end;
    job.m_nSizeLimitKb = settings.sizeLimitKb;
    return job.PlanSizeLimit();
}

QString OutputSizeText(double start, double end, const OutputSettings& settings)
{
    if (settings.sizeLimitKb <= 0)
        return QString::asprintf("Output filesize: %.2fM", EstimatedOutputMb(end - start, settings));
    const SizePlan plan = PlanForRange(start, end, settings);
    const QString limit = QString::fromStdString(LimitText(plan.limitBytes));
    QString text = QStringLiteral("Output filesize: ") + limit + QStringLiteral("   ");
    if (plan.fits)
        return text + QString::fromStdString(DescribeSizePlan(plan));
    return text + QStringLiteral("Cannot fit ") + limit + QStringLiteral(": needs ") +
        QString::fromStdString(LimitText(plan.smallestLimitBytes));
}

QString RowPhoneReach(double start, double end, const OutputSettings& settings)
{
    if (settings.sizeLimitKb <= 0)
        return phoneReachText(settings);
    // Under a size limit the plan decides size, rate and bit rate.
    const SizePlan plan = PlanForRange(start, end, settings);
    OutputSettings planned = settings;
    planned.frameWidth = plan.width;
    planned.frameHeight = plan.height;
    planned.frameRate = plan.frameRate;
    planned.videoBitrate = plan.videoKbps;
    return phoneReachText(planned);
}

QString AddedRowText(const QString& path, const MediaFileInfo& info, const OutputSettings& settings)
{
    // Times count from the first picture or sound, not from the container's clock.
    const double duration = info.duration;
    const double start = 0;
    QString text = QString::asprintf("Dimension:%d x %d   ", info.width, info.height);
    text += QString::asprintf("File size:%.1fM   ", info.size / 1024.0);
    text += QStringLiteral("Duration:") + Hms(duration);
    text += QString::asprintf("\r\nFrame rate:%.3f   ", static_cast<double>(info.frame_rate));
    text += QString::asprintf("Frames:%.1f\r\n", info.frame_rate * duration);
    text += QStringLiteral("Start time:") + Hms(start);
    text += QStringLiteral(" <-> End time:") + Hms(start + duration) + QStringLiteral("\r\n");
    text += path;
    text += QLatin1Char('\n') + OutputSizeText(start, start + duration, settings);
    return text;
}

QString RecordRowText(const VideoItemData& record, qint64 fileSizeBytes, const OutputSettings& settings)
{
    QString text = QString::asprintf("Dimension:%d x %d   ", record.width, record.height);
    text += QString::asprintf("File size:%.1fM   ", fileSizeBytes / 1048576.0);
    text += QStringLiteral("Duration:") + Hms(record.duration);
    text += QString::asprintf("\r\nFrame rate:%.3f   ", record.frameRate);
    text += QString::asprintf("Frames:%.1f\r\n", record.frameRate * record.duration);
    text += QStringLiteral("Start time:") + Hms(record.start) + QStringLiteral(" <-> ");
    text += QStringLiteral("End time:") + Hms(record.end) + QStringLiteral("\r\n");
    text += record.sourcePath;
    text += QLatin1Char('\n') + OutputSizeText(record.start, record.end, settings);
    return text;
}

QString BaseNameOf(const QString& path) { return QString::fromStdString(FileNameWithoutExtension(path.toStdString())); }

QString OutputPathFor(const QString& sourcePath, const OutputSettings& settings)
{
    return settings.outputFolder + BaseNameOf(sourcePath) + QString::fromLatin1(outputExtension(settings));
}

QString AddFilesFilter()
{
    struct Entry {
        const char* description;
        const char* patterns;
    };
    // Descriptions after the first are indented by five tabs in the dialog's list.
    static const Entry kEntries[] = {
        {"All Supported Video Media Format",
            "*.avi; *.divx; *.div; *.xvid; *.mpeg; *.mpg; *.wmv; *.asf; *.asx; *.rm; *.rmvb; *.dat; "
            "*.mov; *.swf; *.mp4; *.m4v; *.3gp; *.3g2; *.mkv; *.webm; *.mts; *.m2ts; *.ts; *.vob; *.flv; *.ogv"},
        {"\t\t\t\t\tAVI (*.avi)", "*.avi"},
        {"\t\t\t\t\tDivX (*.divx; *.div)", "*.divx; *.div"},
        {"\t\t\t\t\tXvid (*.xvid)", "*.xvid"},
        {"\t\t\t\t\tMPEG (*.mpeg; *.mpg)", "*.mpeg; *mpg"},
        {"\t\t\t\t\tWMV (*.wmv)", "*.wmv"},
        {"\t\t\t\t\tASF (*.asf)", "*.asf"},
        {"\t\t\t\t\tASX (*.asx)", "*.asx"},
        {"\t\t\t\t\tReal Player Fomat(*.rm;*.rmvb)", "*.rm; *.rmvb"},
        {"\t\t\t\t\tVCD Format (*.dat)", "*.dat"},
        {"\t\t\t\t\tQuick Time Format (*.mov)", "*.mov"},
        {"\t\t\t\t\tSWF (*.swf)", "*.swf"},
        // What today's phones, cameras, discs and downloads hold.
        {"\t\t\t\t\tPhone and camera video (*.mp4; *.m4v; *.3gp; *.3g2; *.mkv; *.webm; *.mts; *.m2ts; *.ts; "
         "*.vob; *.flv; *.ogv)",
            "*.mp4; *.m4v; *.3gp; *.3g2; *.mkv; *.webm; *.mts; *.m2ts; *.ts; *.vob; *.flv; *.ogv"},
        {"\t\t\t\t\tAll files (*)", "*"},
    };
    QStringList filters;
    for (const Entry& e : kEntries) {
        // QFileDialog separates patterns by blanks and reads them from the last parentheses.
        const QString patterns = QString::fromLatin1(e.patterns).replace(QLatin1String("; "), QLatin1String(" "));
        filters << QString::fromLatin1(e.description) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace velmora
