/*
 * Joins a clip and subtitle files into one container without re-encoding, and supplies helpers for
 * writing such subtitle files. The join opens every input first, then creates the output streams,
 * writes the header, copies the packets and writes the trailer; the muxing library needs that
 * order. A table filled while the streams are created later routes each packet to its output
 * stream. Each failed step of the join goes through one helper that sets the message and returns a
 * negative code.
 */
#include "tests/support/clips/subtitled_clip.h"

#include "base/av_handles.h"

#include <fstream>

namespace velmora::test {
namespace {

int fail(std::string* error, const std::string& what, int rc)
{
    if (error)
        *error = what;
    // An rc of 0 or more becomes -1, so a failure can't be taken for success.
    return rc < 0 ? rc : -1;
}

}  // namespace

std::string AssScriptHead()
{
    // The values in the Style line follow the order of its Format line, so a column added to one
    // needs its place in the other. The text ends with a newline: Dialogue lines can be appended
    // directly.
    return "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n[V4+ Styles]\n"
           "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
           "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
           "MarginR, MarginV, Encoding\n"
           "Style: Default,DejaVu Sans,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,"
           "0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,1\n\n"
           "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
}

bool writeTextFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    // After a failed open this writes nothing and the stream stays failed, so the one check below
    // covers both.
    file << text;
    return static_cast<bool>(file);
}

int joinSubtitles(const std::string& clip, const std::vector<std::string>& subtitleFiles,
    const std::vector<std::string>& languages, const std::string& output, std::string* error)
{
    std::vector<InputFilePtr> inputs;
    // Input 0 is the clip and input i is subtitleFiles[i - 1], hence the <= in the condition.
    for (size_t i = 0; i <= subtitleFiles.size(); ++i) {
        const std::string& path = i == 0 ? clip : subtitleFiles[i - 1];
        AVFormatContext* raw = nullptr;
        int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
        InputFilePtr input(raw);
        if (rc < 0 || (rc = avformat_find_stream_info(raw, nullptr)) < 0)
            return fail(error, "cannot read " + path, rc);
        inputs.push_back(std::move(input));
    }
    AVFormatContext* rawOut = nullptr;
    int rc = avformat_alloc_output_context2(&rawOut, nullptr, nullptr, output.c_str());
    OutputFilePtr out(rawOut);
    if (rc < 0)
        return fail(error, "no muxer for " + output, rc);
    // streamOf[input][stream]: the output stream, or -1 when not copied.
    std::vector<std::vector<int>> streamOf(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        AVFormatContext* in = inputs[i].get();
        streamOf[i].assign(in->nb_streams, -1);
        for (unsigned s = 0; s < in->nb_streams; ++s) {
            const bool subtitleFile = i > 0;
            // A subtitle file gives its stream 0 alone, and only if that is a subtitle stream; the
            // rest keep -1 in the table.
            if (subtitleFile && (in->streams[s]->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE || s > 0))
                continue;
            AVStream* st = avformat_new_stream(out.get(), nullptr);
            if (!st || avcodec_parameters_copy(st->codecpar, in->streams[s]->codecpar) < 0)
                return fail(error, "cannot add a stream", -1);
            // Tags belong to the source container; 0 lets the output muxer choose its own.
            st->codecpar->codec_tag = 0;
            st->time_base = in->streams[s]->time_base;
            if (subtitleFile && i - 1 < languages.size() && !languages[i - 1].empty())
                av_dict_set(&st->metadata, "language", languages[i - 1].c_str(), 0);
            streamOf[i][s] = st->index;
        }
    }
    if ((rc = avio_open(&out->pb, output.c_str(), AVIO_FLAG_WRITE)) < 0 ||
        (rc = avformat_write_header(out.get(), nullptr)) < 0)
        return fail(error, "cannot start " + output, rc);
    PacketPtr packet(av_packet_alloc());
    AVPacket* pkt = packet.get();
    for (size_t i = 0; i < inputs.size(); ++i) {
        while (av_read_frame(inputs[i].get(), pkt) >= 0) {
            const int target = streamOf[i][static_cast<size_t>(pkt->stream_index)];
            if (target >= 0) {
                // The muxer may replace the requested time base when the header is written, so the
                // output's is read here: 50 in 1/25 becomes 2000 in 1/1000.
                av_packet_rescale_ts(
                    pkt, inputs[i]->streams[pkt->stream_index]->time_base, out->streams[target]->time_base);
                pkt->stream_index = target;
                pkt->pos = -1;
                rc = av_interleaved_write_frame(out.get(), pkt);
                if (rc < 0)
                    return fail(error, "cannot write " + output, rc);
            }
            // A written packet is already blank here; this releases the ones that were skipped.
            av_packet_unref(pkt);
        }
    }
    rc = av_write_trailer(out.get());
    return rc < 0 ? fail(error, "cannot finish " + output, rc) : 0;
}

}  // namespace velmora::test
