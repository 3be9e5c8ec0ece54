/*
 * Reads media files back so that tests can judge what the engine wrote. One path runs the
 * mediainfo tool and turns its text into a summary of the container and its first video and audio
 * tracks. The others decode with the FFmpeg libraries: handing each frame to a callback, looking
 * for decoding errors, or extracting one picture as planar YUV for a luma comparison. The decoding
 * functions open the file anew on each call and release everything before returning. What lasts
 * between calls is a temporary folder for the process, which also holds the mediainfo template.
 */
#include "tests/engine/output_check.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace velmora::test {
namespace {

// Each section prints one line per track, led by a letter that ReadMediaInfo uses to tell the
// lines apart. The field order is tied to the indexes there: width is field 3 of a V line, for
// example. The doubled backslash leaves a literal \n for mediainfo to expand, while the plain one
// ends the section in the template file.
const char kTemplate[] = "General;G|%Format%|%Format_Profile%|%CodecID%|%Duration%\\n\n"
                         "Video;V|%Format%|%CodecID%|%Width%|%Height%|%FrameRate%|%Duration%|%FrameCount%\\n\n"
                         "Audio;A|%Format%|%SamplingRate%|%Channels%|%Duration%\\n\n";

// Always returns at least nine parts, so callers can index without checking the length. getline
// yields no part after a final separator: "A|AMR|8000|1|" gives four parts, and the padding
// supplies the empty duration. An empty line becomes nine empty parts and matches no track letter.
std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> parts;
    std::stringstream in(line);
    std::string part;
    while (std::getline(in, part, '|'))
        parts.push_back(part);
    while (parts.size() < 9)
        parts.emplace_back();
    return parts;
}

// A field that mediainfo left empty counts as 0, and text after the number is ignored.
double number(const std::string& text) { return text.empty() ? 0 : std::strtod(text.c_str(), nullptr); }

}  // namespace

// The folder is created on the first call and its path is kept for later ones. The process id in
// the name keeps test programs that run side by side apart.
const std::string& TestFolder()
{
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("velmora_engine_" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        // The path is built again here because `folder` is already destroyed when this handler
        // runs: its destructor is registered after the handler, and exit works in reverse order.
        // The error code overload keeps a failed removal from throwing during exit.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("velmora_engine_" + std::to_string(getpid())), ec);
        });
        return path.string();
    }();
    return folder;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// If the tool cannot be run or prints nothing, the summary comes back with its initial values.
// `readable` is set only when the general line names a format.
MediaSummary ReadMediaInfo(const std::string& path)
{
    MediaSummary m;
    const std::string templatePath = TestFolder() + "/mediainfo_template.txt";
    // The temporary stream is closed at the end of this statement, so the template is complete on
    // disk before the command below reads it.
    if (!std::filesystem::exists(templatePath))
        std::ofstream(templatePath) << kTemplate;
    // Paths are the tests' own (no quotes in them).
    const std::string command = "mediainfo '--Inform=file://" + templatePath + "' '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return m;
    std::string output;
    char buffer[512];
    // A line longer than the buffer arrives in pieces, so all output is joined first and split
    // into lines afterwards.
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    std::stringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto p = split(line);
        if (p[0] == "G") {
            m.readable = !p[1].empty();
            m.format = p[1];
            m.profile = p[2];
            m.brand = p[3];
            m.durationMs = number(p[4]);
        } else if (p[0] == "V") {
            // Every track is counted, but only the first one fills in the fields. The sound branch
            // works the same way.
            if (m.videoTracks++ == 0) {
                m.videoFormat = p[1];
                m.videoCodecId = p[2];
                m.width = static_cast<int>(number(p[3]));
                m.height = static_cast<int>(number(p[4]));
                m.frameRate = number(p[5]);
                m.videoDurationMs = number(p[6]);
                m.frameCount = static_cast<int>(number(p[7]));
            }
        } else if (p[0] == "A") {
            if (m.audioTracks++ == 0) {
                m.audioFormat = p[1];
                m.sampleRate = static_cast<int>(number(p[2]));
                m.channels = static_cast<int>(number(p[3]));
                m.audioDurationMs = number(p[4]);
            }
        }
    }
    return m;
}

// Calls `take` for each decoded frame of the best stream of the given type, with its time in
// seconds, or -1 when it has none. False means that the stream could not be opened for decoding;
// true does not promise any frames, and damaged packets are skipped. The frame is released after
// the callback, so whatever is needed later must be copied.
bool DecodeEach(const std::string& path, int mediaType, const std::function<void(const AVFrame&, double)>& take)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return false;
    // Takes ownership once opening has succeeded; on failure avformat_open_input frees the context
    // itself. The decoder, packet and frame are declared later and so are released before the
    // file.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> fc(
        raw, [](AVFormatContext* c) { avformat_close_input(&c); });
    const AVCodec* codec = nullptr;
    const int stream = avformat_find_stream_info(fc.get(), nullptr) >= 0
        ? av_find_best_stream(fc.get(), static_cast<AVMediaType>(mediaType), -1, -1, &codec, 0)
        : -1;
    if (stream < 0 || !codec)
        return false;
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> dec(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> pkt(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    const AVStream* st = fc->streams[stream];
    if (!dec || !pkt || !frame || avcodec_parameters_to_context(dec.get(), st->codecpar) < 0)
        return false;
    dec->pkt_timebase = st->time_base;
    if (avcodec_open2(dec.get(), codec, nullptr) < 0)
        return false;
    auto receive = [&] {
        while (avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
            const int64_t ts = frame->best_effort_timestamp;
            // The timestamp counts ticks of the stream's time base: 1024 ticks of 1/12800 s give
            // 0.08 s.
            take(*frame, ts == AV_NOPTS_VALUE ? -1.0 : ts * av_q2d(st->time_base));
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(fc.get(), pkt.get()) >= 0) {
        if (pkt->stream_index == stream && avcodec_send_packet(dec.get(), pkt.get()) >= 0)
            receive();
        av_packet_unref(pkt.get());
    }
    // A null packet tells the decoder that the input has ended, and it then hands out the frames
    // it was still holding for reordering.
    avcodec_send_packet(dec.get(), nullptr);
    receive();
    return true;
}

// Returns an empty string when both a video and a sound stream decode without a reported error,
// otherwise a description. A file that lacks either stream is a problem here. Within a stream a
// later problem replaces an earlier one, and video problems are returned before sound is tried.
std::string DecodeProblems(const std::string& path)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return "cannot open";
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> fc(
        raw, [](AVFormatContext* c) { avformat_close_input(&c); });
    if (avformat_find_stream_info(fc.get(), nullptr) < 0)
        return "no stream information";
    for (const AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        const AVCodec* codec = nullptr;
        const int stream = av_find_best_stream(fc.get(), type, -1, -1, &codec, 0);
        const std::string kind = type == AVMEDIA_TYPE_VIDEO ? "video" : "sound";
        if (stream < 0 || !codec)
            return "no " + kind + " stream";
        std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> dec(
            avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
        std::unique_ptr<AVPacket, void (*)(AVPacket*)> pkt(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
        std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
        if (!dec || avcodec_parameters_to_context(dec.get(), fc->streams[stream]->codecpar) < 0)
            return "no " + kind + " decoder";
        // Makes the decoder report damage that it would otherwise conceal, and must be set before
        // the decoder is opened.
        dec->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM;
        if (avcodec_open2(dec.get(), codec, nullptr) < 0)
            return "cannot open the " + kind + " decoder";
        // The video pass reads the file to its end, so without going back the sound pass would
        // find no packets.
        if (av_seek_frame(fc.get(), -1, 0, AVSEEK_FLAG_BACKWARD) < 0)
            return "cannot go back to the start";
        int frames = 0;
        std::string problem;
        auto receive = [&] {
            int rc = 0;
            while ((rc = avcodec_receive_frame(dec.get(), frame.get())) >= 0) {
                ++frames;
                if (frame->decode_error_flags != 0)
                    problem = kind + " frame " + std::to_string(frames) + " decoded with errors";
                av_frame_unref(frame.get());
            }
            // Asking for more input and reaching the end are the two normal ways for the loop to
            // stop; any other code is a real decoding error.
            if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
                problem = kind + " decoder error " + std::to_string(rc);
        };
        while (av_read_frame(fc.get(), pkt.get()) >= 0) {
            if (pkt->stream_index == stream) {
                // The decoder is emptied after every packet, so a refusal here is not merely a
                // full queue.
                if (const int rc = avcodec_send_packet(dec.get(), pkt.get()); rc < 0)
                    problem = kind + " packet refused, " + std::to_string(rc);
                receive();
            }
            av_packet_unref(pkt.get());
        }
        avcodec_send_packet(dec.get(), nullptr);
        receive();
        if (!problem.empty())
            return problem;
        if (frames == 0)
            return "no " + kind + " frames";
    }
    return std::string();
}

// Counts frames from 0 in the order the decoder outputs them, so index 2 is the third picture. The
// result is tightly packed 4:2:0: at 176x144, 25344 luma bytes and 6336 for each colour plane. A
// file with too few frames gives false.
bool DecodePicture(const std::string& path, int index, Picture& picture)
{
    AVFormatContext* fc = nullptr;
    if (avformat_open_input(&fc, path.c_str(), nullptr, nullptr) < 0)
        return false;
    bool found = false;
    // Starts as null because the single cleanup at the end also runs when no decoder was
    // allocated, and the free function accepts that.
    AVCodecContext* dec = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const AVCodec* codec = nullptr;
    const int stream = avformat_find_stream_info(fc, nullptr) >= 0
        ? av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
        : -1;
    if (stream >= 0 && codec && (dec = avcodec_alloc_context3(codec)) &&
        avcodec_parameters_to_context(dec, fc->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(dec, codec, nullptr) >= 0) {
        int seen = 0;
        // Set once the file is exhausted. From then on nothing more is read, and the loop only
        // collects frames still inside the decoder.
        bool draining = false;
        while (!found) {
            if (!draining) {
                const int rc = av_read_frame(fc, pkt);
                if (rc < 0) {
                    draining = true;
                    avcodec_send_packet(dec, nullptr);
                } else {
                    if (pkt->stream_index == stream)
                        avcodec_send_packet(dec, pkt);
                    av_packet_unref(pkt);
                }
            }
            int rc;
            while (!found && (rc = avcodec_receive_frame(dec, frame)) >= 0) {
                if (seen++ == index) {
                    picture.width = frame->width;
                    picture.height = frame->height;
                    picture.y.resize(static_cast<size_t>(frame->width) * frame->height);
                    picture.u.resize(static_cast<size_t>(frame->width / 2) * (frame->height / 2));
                    picture.v.resize(picture.u.size());
                    uint8_t* dst[4] = {picture.y.data(), picture.u.data(), picture.v.data(), nullptr};
                    int dstStride[4] = {frame->width, frame->width / 2, frame->width / 2, 0};
                    // Source and target sizes are equal, so this converts the pixel format without
                    // scaling and drops any padding at the ends of the rows.
                    SwsContext* sws =
                        sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                            frame->width, frame->height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
                    if (sws) {
                        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
                        sws_freeContext(sws);
                        found = true;
                    }
                }
                av_frame_unref(frame);
            }
            // While draining, the inner loop has just taken every remaining frame, so the wanted
            // one does not exist.
            if (draining && !found)
                break;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fc);
    return found;
}

// Peak signal-to-noise ratio in decibels, higher being closer. If every sample differs by 5, the
// mean square is 25 and the result is 10 * log10(65025 / 25), about 34.15. Pictures of different
// size, or empty ones, give 0, so a test for a minimum fails on them.
double LumaPsnr(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height || a.y.size() != b.y.size() || a.y.empty())
        return 0;
    double squares = 0;
    for (size_t i = 0; i < a.y.size(); ++i) {
        const double d = static_cast<double>(a.y[i]) - b.y[i];
        squares += d * d;
    }
    const double mse = squares / static_cast<double>(a.y.size());
    // Identical pictures would divide by zero, so 100 stands for the infinite ratio.
    return mse <= 0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace velmora::test
