/*
 * Formats each statistics line in pieces from the encoder context, the stream's coded-picture data
 * and the conversion's byte total. The log is opened by the first video line, and its handle stays
 * in the Conversion for later lines and the final flush. Until that flush, lines may sit in
 * stdio's buffer.
 */
#include "engine/transcode/video_stats.h"

#include "engine/conversion.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

namespace velmora {
namespace {

std::FILE* statsFile(Conversion& c)
{
    // A failed open is remembered too, so it is logged once instead of being retried for every
    // frame.
    if (c.stats_file || c.stats_file_failed)
        return c.stats_file.get();
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char name[64];
    std::snprintf(name, sizeof name, "vstats_%02d%02d%02d.log", local.tm_hour, local.tm_min, local.tm_sec);
    c.stats_file.reset(std::fopen(name, "w"));
    if (!c.stats_file) {
        c.log.Log(nullptr, kLogInfo, "fopen: %s\n", std::strerror(errno));
        c.stats_file_failed = true;
    }
    return c.stats_file.get();
}

}  // namespace

double PsnrDecibels(double x)
{
    if (x == 0)
        return std::numeric_limits<double>::infinity();
    return -10.0 * std::log10(x);
}

char PictureTypeLetter(int pictType)
{
    switch (pictType) {
    case AV_PICTURE_TYPE_I: return 'I';
    case AV_PICTURE_TYPE_P: return 'P';
    case AV_PICTURE_TYPE_B: return 'B';
    case AV_PICTURE_TYPE_S: return 'S';
    case AV_PICTURE_TYPE_SI: return 'i';
    case AV_PICTURE_TYPE_SP: return 'p';
    default: return '?';
    }
}

void FlushVideoStats(Conversion& c)
{
    if (c.stats_file)
        std::fflush(c.stats_file.get());
}

void AppendVideoStats(Conversion& c, const OutputStreamState& ost, int frameSize)
{
    // Checked before statsFile, so a stream without a video encoder never creates a log.
    if (!ost.enc || ost.enc->codec_type != AVMEDIA_TYPE_VIDEO)
        return;
    std::FILE* f = statsFile(c);
    if (!f)
        return;
    const AVCodecContext* enc = ost.enc;
    std::fprintf(
        f, "frame= %5d q= %2.1f ", ost.frames_out, ost.coded.coded_quality / static_cast<double>(FF_QP2LAMBDA));
    // Dividing by pixels × 255² makes the error a fraction of the peak: 0.001 prints as 30.00.
    if (enc->flags & AV_CODEC_FLAG_PSNR)
        std::fprintf(
            f, "PSNR= %6.2f ", PsnrDecibels(ost.coded.coded_error[0] / (enc->width * enc->height * 255.0 * 255.0)));
    std::fprintf(f, "f_size= %6d ", frameSize);
    const double rate = av_q2d(enc->framerate);
    double time = rate > 0 ? ost.output_position / rate : 0;
    // The floor keeps the average bitrate's divisor above zero, also when the rate is unset.
    if (time < 0.01)
        time = 0.01;
    // 5000 bytes at 25 pictures per second give 1000 kbits/s.
    const double frameBitrate = frameSize * 8 * rate / 1000.0;
    const double averageBitrate = c.options.video_bytes * 8.0 / time / 1000.0;
    std::fprintf(f, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
        c.options.video_bytes / 1024.0, time, frameBitrate, averageBitrate);
    std::fprintf(f, "type= %c\n", PictureTypeLetter(ost.coded.coded_pict_type));
}

}  // namespace velmora
