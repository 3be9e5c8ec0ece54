/*
 * Builds a one-line status text and a matching record from the run's counters, then hands the
 * record to the host's callback. A time gate in the conversion's state decides when a periodic
 * report is due, and the last report bypasses it. The record is kept in the conversion and
 * refilled in place, so a later report overwrites the earlier one. After the last report, a byte
 * summary goes to the log.
 */
#include "engine/transcode/progress_report.h"

#include "engine/conversion.h"
#include "engine/transcode/video_stats.h"

extern "C" {
#include <libavutil/time.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace velmora {
namespace {

// Appends to a fixed-size line while room remains.
class LineBuilder {
public:
    // The capacity must lie between 1 and the 1024 bytes of the array, since writes are bounded by
    // it alone.
    explicit LineBuilder(size_t capacity) : capacity_(capacity) { text_[0] = '\0'; }
    void add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (length_ + 1 >= capacity_)
            return;
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(text_ + length_, capacity_ - length_, format, args);
        va_end(args);
        // vsnprintf returns the untruncated length, so it is clamped: at length 1020 of 1024, ten
        // more characters give 1023, and later calls add nothing.
        if (n > 0)
            length_ = std::min(capacity_ - 1, length_ + static_cast<size_t>(n));
    }
    const char* text() const { return text_; }

private:
    char text_[1024];
    size_t capacity_;
    size_t length_ = 0;
};

// The write position of the first output stands for its size; no output, no open file or a failed
// avio_tell counts as 0.
int64_t outputFileSize(const TranscodeRun& run)
{
    if (run.output_files.empty() || !run.output_files[0]->pb)
        return 0;
    const int64_t size = avio_tell(run.output_files[0]->pb);
    return size > 0 ? size : 0;
}

}  // namespace

bool BuildProgressRecord(const TranscodeRun& run, bool lastReport, ProgressRecord& record)
{
    const EngineOptions& o = run.conv.options;
    const int64_t totalSize = outputFileSize(run);
    LineBuilder line(1024);
    double time = 1e10;
    int64_t framesOut = 0;
    bool firstVideo = true;
    for (const OutputStreamState& ost : run.outputs) {
        const AVCodecContext* enc = ost.enc;
        // The coded quality is in lambda units, 118 to one quantiser step, so 236 prints as 2.0.
        const double quality =
            ost.coded.has_coded_frame ? ost.coded.coded_quality / static_cast<double>(FF_QP2LAMBDA) : 0;
        if (ost.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (firstVideo) {
                firstVideo = false;
                framesOut = ost.frames_out;
                line.add("frame=%5d q=%2.1f ", ost.frames_out, quality);
                if (lastReport)
                    line.add("L");
                // The encoder pointer is null once CloseEncoders has run, hence the test before
                // reading flags.
                if (enc && (enc->flags & AV_CODEC_FLAG_PSNR)) {
                    static const char kPlanes[] = "YUV";
                    double errorSum = 0, scaleSum = 0;
                    line.add("PSNR=");
                    for (int j = 0; j < 3; ++j) {
                        double error = lastReport ? static_cast<double>(enc->error[j])
                                                  : static_cast<double>(ost.coded.coded_error[j]);
                        // The largest possible squared error of a plane. Chroma planes count a
                        // quarter of the luma samples: at 640x480, 76800 against 307200. The last
                        // report uses errors summed over the run, so its scale grows with the
                        // frame count, and zero frames are caught before the division.
                        double scale = static_cast<double>(enc->width) * enc->height * 255.0 * 255.0;
                        if (j)
                            scale /= 4;
                        if (lastReport)
                            scale *= ost.frames_out;
                        errorSum += error;
                        scaleSum += scale;
                        line.add("%c:%2.2f ", kPlanes[j], PsnrDecibels(scale > 0 ? error / scale : 0));
                    }
                    line.add("*:%2.2f ", PsnrDecibels(scaleSum > 0 ? errorSum / scaleSum : 0));
                }
            } else {
                line.add("q=%2.1f ", quality);
            }
        }
        // The shortest positive time among the outputs is reported; streams still at zero are
        // passed over.
        const double t = OutputTime(ost);
        if (t > 0 && t < time)
            time = t;
    }
    if (time < 0.01)
        time = 0.01;
    // Leaving here keeps the caller's record untouched.
    if (o.verbose == 0 && !lastReport)
        return false;
    // Bytes to kilobits per second: 1,000,000 bytes over 10 s give 800. The floor on the time
    // keeps the divisor above zero.
    const double bitrate = totalSize * 8 / time / 1000.0;
    line.add("size=%8.0fkB time=%0.1f bitrate=%6.1fkbits/s", totalSize / 1024.0, time, bitrate);
    if (o.verbose > 1)
        line.add(" dup=%d drop=%d", run.conv.dup_count, run.conv.drop_count);
    std::memset(&record, 0, sizeof record);
    std::snprintf(record.report_text, sizeof record.report_text, "%s", line.text());
    record.frames_out = framesOut;
    record.time_seconds = time;
    record.size_kb = totalSize / 1024;
    record.packets_read = run.packets_read;
    return true;
}

bool ReportProgress(const TranscodeRun& run, bool lastReport)
{
    Conversion& c = run.conv;
    const EngineOptions& o = c.options;
    const int64_t now = av_gettime_relative();
    if (!lastReport) {
        // -1 marks a clock not yet started: the first periodic call only starts it and reports
        // nothing.
        if (c.last_report_time == -1) {
            c.last_report_time = now;
            return false;
        }
        if (now - c.last_report_time < 500000)
            return false;
    }
    // The next half second counts from this call, so a late report delays the following ones
    // rather than bunching them.
    c.last_report_time = now;
    // The record is built even at negative verbosity; only the callback is then skipped.
    if (BuildProgressRecord(run, lastReport, c.record) && o.verbose >= 0)
        c.CallProgressCallback(&c.record);
    std::fflush(stderr);
    if (lastReport && o.verbose >= 0) {
        const int64_t totalSize = outputFileSize(run);
        const double produced = static_cast<double>(o.video_bytes + o.audio_bytes + o.header_bytes);
        const double overhead = produced > 0 ? (totalSize - produced) * 100.0 / produced : 0.0;
        c.log.Log(nullptr, kLogInfo, "\n");
        c.log.Log(nullptr, kLogInfo, "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%\n",
            o.video_bytes / 1024.0, o.audio_bytes / 1024.0, o.header_bytes / 1024.0, overhead);
    }
    return true;
}

}  // namespace velmora
