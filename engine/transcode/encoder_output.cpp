/*
 * Carries coded packets from the encoders to the muxer. On one thread the caller receives and
 * writes them itself; with the pipeline, a stage collects them through EncodeFrame and the
 * caller's thread writes them later. Both routes meet in WriteCodedPacket, which counts and
 * rescales, and then in WritePacket, which either queues the packet for its turn or hands it to
 * the muxer. A failed write sets run.write_failed, which nothing here clears.
 */
#include "engine/transcode/encoder_output.h"

#include "engine/conversion.h"
#include "engine/transcode/encode_pipeline.h"
#include "engine/phone/mpeg4_headers.h"
#include "engine/transcode/video_stats.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <algorithm>

namespace velmora {
namespace {

// The encoder's report on the frame it just coded: quality, picture type, squared error per plane.
void noteCodedFrame(OutputStreamState& ost, const AVPacket* pkt)
{
    size_t size = 0;
    const uint8_t* stats = av_packet_get_side_data(pkt, AV_PKT_DATA_QUALITY_STATS, &size);
    // Without the full 8-byte header, the figures of the last reported frame stay as they are.
    if (!stats || size < 8)
        return;
    ost.coded.has_coded_frame = true;
    ost.coded.coded_quality = static_cast<int>(AV_RL32(stats));
    ost.coded.coded_pict_type = stats[4];
    // The errors start at byte 8 and take 8 bytes each: with a count of 3 and a size of 32, planes
    // 0 to 2 are read (8 + 8 * 3 = 32) and plane 3 gets 0.
    const int errors = std::min<int>(stats[5], 4);
    for (int i = 0; i < 4; ++i)
        ost.coded.coded_error[i] =
            (i < errors && size >= 8 + 8 * static_cast<size_t>(i + 1)) ? AV_RL64(stats + 8 + 8 * i) : 0;
}

// A phone file's label states the rates of what was written and, for MPEG-4 levels 0 and 0b,
// whether any picture went beyond what those levels allow.
void notePhonePicture(OutputStreamState& ost, const AVPacket* pkt)
{
    if (!ost.setup || !ost.setup->level.found)  // only video encoders are held to a level
        return;
    const double unit = av_q2d(ost.stream->time_base);
    const int64_t start = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    ost.label.rate_meter.Add(start * unit, pkt->duration * unit, pkt->size);
    if (!ost.setup->level.restricted || ost.label.beyond_level_zero || !ost.enc)
        return;
    // Negative means not read yet; the result is kept for later pictures. A result of 0 counts as
    // beyond the level without looking into the picture.
    if (ost.label.vop_time_increment_bits < 0)
        ost.label.vop_time_increment_bits =
            VopTimeIncrementBits(ost.enc->extradata, static_cast<size_t>(ost.enc->extradata_size));
    ost.label.beyond_level_zero = ost.label.vop_time_increment_bits == 0 ||
        VopBeyondLevelZero(pkt->data, static_cast<size_t>(pkt->size), ost.label.vop_time_increment_bits);
}

}  // namespace

int WritePacket(TranscodeRun& run, OutputStreamState& ost, AVPacket* pkt)
{
    pkt->stream_index = ost.stream->index;
    const int64_t end = (pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts);
    // Pictures can arrive out of display order, hence the maximum: at 25 ticks a second and
    // duration 1, pts 0, 3, 1 end at 0.04, 0.16 and 0.08, and the value stays 0.16. A queued
    // packet passes here twice without changing the result.
    if (end != AV_NOPTS_VALUE)
        ost.muxed_until = std::max(ost.muxed_until, (end + pkt->duration) * av_q2d(ost.stream->time_base));
    if (run.pipeline && !PipelineIsWriting(run)) {
        // Its place in the write order; written when the pictures before it are.
        QueuePacket(run, ost, pkt);
        // This may write the packet, earlier ones or none yet. So 0 does not promise that this
        // packet has reached the file, and -1 may stem from an earlier one.
        WriteQueuedPackets(run, false);
        return run.write_failed ? -1 : 0;
    }
    // Has to precede the write, which takes over the packet's data, and follow the queue branch,
    // so that a packet that waited is measured once.
    notePhonePicture(ost, pkt);
    const int rc = av_interleaved_write_frame(ost.file, pkt);
    if (rc < 0) {
        // One report per run, whichever file failed first.
        if (!run.write_failed)
            ReportWriteError(run.conv, ost.file_no, rc);
        run.write_failed = true;
        return -1;
    }
    ++run.packets_written.at(static_cast<size_t>(ost.file_no));
    return 0;
}

void WritePassStatistics(OutputStreamState& ost)
{
    if (ost.coded.pass_log_file && ost.enc->stats_out)
        std::fputs(ost.enc->stats_out, ost.coded.pass_log_file.get());
}

void ReceiveEncodedPackets(OutputStreamState& ost, std::vector<PacketPtr>& packets)
{
    for (;;) {
        PacketPtr pkt(av_packet_alloc());
        if (!pkt || avcodec_receive_packet(ost.enc, pkt.get()) < 0)
            return;
        // The statistics belong to the packet just received; the next receive may replace them.
        WritePassStatistics(ost);
        packets.push_back(std::move(pkt));
    }
}

int WriteCodedPacket(TranscodeRun& run, OutputStreamState& ost, AVPacket* pkt)
{
    EngineOptions& o = run.conv.options;
    // Kept now because the muxer leaves the packet blank, and the size is still needed after the
    // write.
    const int size = pkt->size;
    const bool video = ost.enc->codec_type == AVMEDIA_TYPE_VIDEO;
    if (video) {
        noteCodedFrame(ost, pkt);
        o.video_bytes += size;
    } else {
        o.audio_bytes += size;
    }
    // With an encoder time base of 1/25 and a stream time base of 1/1000, pts 3 becomes 120; dts
    // and duration are converted too.
    av_packet_rescale_ts(pkt, ost.enc->time_base, ost.stream->time_base);
    if (WritePacket(run, ost, pkt) < 0) {
        av_packet_unref(pkt);
        return -1;
    }
    if (video && o.do_vstats && size > 0)
        AppendVideoStats(run.conv, ost, size);
    av_packet_unref(pkt);
    return size;
}

bool EncodeFrame(OutputStreamState& ost, const AVFrame* frame, std::vector<PacketPtr>& packets)
{
    // On a refusal, packets is left unchanged. Taking the output after each accepted frame makes
    // room in the encoder for the next.
    if (avcodec_send_frame(ost.enc, frame) < 0)
        return false;
    ReceiveEncodedPackets(ost, packets);
    return true;
}

int WriteTakenPackets(TranscodeRun& run, OutputStreamState& ost, std::vector<PacketPtr>& packets)
{
    int lastSize = 0;
    for (PacketPtr& packet : packets) {
        const int size = WriteCodedPacket(run, ost, packet.get());
        if (size < 0)
            return -1;
        lastSize = size;
    }
    return lastSize;
}

int WriteEncodedPackets(TranscodeRun& run, OutputStreamState& ost)
{
    // This is the run's shared packet, so a caller must not have data in it that it still needs.
    AVPacket* pkt = run.packet.get();
    int lastSize = 0;
    for (;;) {
        const int rc = avcodec_receive_packet(ost.enc, pkt);
        if (rc < 0)
            return lastSize;  // EAGAIN, end of stream, or an encoder error: nothing more to write
        WritePassStatistics(ost);
        const int size = WriteCodedPacket(run, ost, pkt);
        if (size < 0)
            return -1;
        lastSize = size;
    }
}

void FlushEncoder(TranscodeRun& run, OutputStreamState& ost)
{
    if (!ost.enc || !avcodec_is_open(ost.enc) || !ost.encoder_fed)
        return;
    // Submitting just queues the end of the input; the last packets are written when the
    // pipeline's queue is, for example in FinishEncodePipeline.
    if (EncodesOnItsOwnThread(run, ost)) {
        if (ost.enc->codec_type == AVMEDIA_TYPE_VIDEO)
            SubmitPicture(run, ost, PictureJob{});
        else
            SubmitSamples(run, ost, nullptr);
        return;
    }
    if (avcodec_send_frame(ost.enc, nullptr) >= 0)
        WriteEncodedPackets(run, ost);
}

}  // namespace velmora
