#pragma once
// The tables one conversion works on: a record per input file, per input stream and per output
// stream, owned by the run and freed with it.
#include "base/av_handles.h"
#include "base/file_handle.h"
#include "engine/transcode/picture_turn.h"
#include "engine/transcode/loudness_shaper.h"
#include "engine/transcode/subtitle_burner.h"
#include "engine/transcode/output_file.h"
#include "engine/phone/video_rate_meter.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace velmora {

// A channel layout that frees what it allocated.
struct ChannelLayout {
    AVChannelLayout layout{};
    ChannelLayout() = default;
    ChannelLayout(const ChannelLayout&) = delete;
    ChannelLayout& operator=(const ChannelLayout&) = delete;
    ChannelLayout(ChannelLayout&& other) noexcept : layout(other.layout) { other.layout = AVChannelLayout{}; }
    ChannelLayout& operator=(ChannelLayout&& other) noexcept
    {
        if (this != &other) {
            av_channel_layout_uninit(&layout);
            layout = other.layout;
            other.layout = AVChannelLayout{};
        }
        return *this;
    }
    ~ChannelLayout() { av_channel_layout_uninit(&layout); }
};

struct InputFileState {
    AVFormatContext* context = nullptr;  // owned by the option state
    bool at_end = false;
    int first_stream_index = 0;
    int stream_count = 0;
    int64_t ts_base = 0;  // µs subtracted so that the file's own start is time 0
    // Where decoded pictures and sound start counting (µs of content): the output's "-ss" when
    // one is given; otherwise the input's own "-ss", which positioned the file at a key frame
    // before that time, so that what precedes it is dropped there too and the output does not
    // open on the key frame held still. Copied streams keep the key frame and ignore it.
    int64_t decoded_start = 0;
    int64_t ts_correction = 0;  // µs added to every packet's timestamps: the sum of the
                                // file's clock jumps so far, so that the content runs on
};

struct InputStreamState {
    int file_no = 0;
    int stream_no = 0;
    AVStream* stream = nullptr;
    bool unclaimed = true;
    bool needs_decoding = false;
    int64_t emu_clock_start = 0;
    int emu_frames = 0;
    int64_t expected_ts = AV_NOPTS_VALUE;      // µs; next picture's or sample's time, for frames without one
    int64_t next_packet_dts = AV_NOPTS_VALUE;  // µs, corrected: where the next packet should be,
                                               // from packets alone (decoder delay never moves it)
    int64_t last_packet_dts = AV_NOPTS_VALUE;  // µs, corrected: the last packet's
    int64_t current_ts = 0;                    // µs
    bool at_resync_point = true;
    int seen_sample_rate = 0;
    int seen_channels = 0;

    CodecContextPtr decoder;
    FramePtr decoded;   // target of the decoder
    float quality = 0;  // of the last decoded picture (for "-sameq")
    int rotation = 0;   // clockwise turn that shows the pictures upright
    PictureTurner turner;

    // Decoded audio as signed 16-bit interleaved samples at the decoder's rate and channels.
    SwrPtr to_s16;
    int to_s16_format = -1;
    int to_s16_rate = 0;
    int to_s16_channels = 0;
    ChannelLayout samples_layout;  // layout of `samples`
    std::vector<uint8_t> samples;
};

enum class VideoMode { None, Crop, Pad, Resample };

// What turning source pictures into the encoder's pictures works with: the way chosen for the
// pictures' size and format, and the buffers and converters for it. Each thread that prepares
// pictures has its own.
struct PictureWorkspace {
    VideoMode mode = VideoMode::None;
    int prepared_width = -1, prepared_height = -1, prepared_format = -1;
    FramePtr scaled_picture;  // 4:2:0 at the encoder's size (pad and resample modes)
    FramePtr converted;       // in the encoder's pixel format, when it differs
    SwsPtr image_resampler;
    SwsPtr converter;
};

// What a phone file's label needs to know of the written pictures.
struct PhoneLabelState {
    VideoRateMeter rate_meter;         // rate and buffer of the written pictures
    int vop_time_increment_bits = -1;  // MPEG-4 held to level 0 or 0b: read once, then each picture
    bool beyond_level_zero = false;    // ... is checked against what those levels forbid
};

// The way from a source picture to the encoder's picture.
struct VideoPathState {
    int crop_top = 0, crop_left = 0, crop_bottom = 0, crop_right = 0;
    int pad_top = 0, pad_bottom = 0, pad_left = 0, pad_right = 0;
    PictureWorkspace picture;  // the caller's thread's (one-thread runs)
    // The latest source picture, held until the next one says how long it stays on screen.
    FramePtr held_picture;
    float held_quality = 0;
    // "-burnsubs": draws into each encoded picture; the subtitles' clock is the output's plus
    // `subtitle_clock_shift` (µs).
    std::unique_ptr<SubtitleBurner> subtitles;
    bool subtitles_from_file = false;
};

// The way from decoded sound to the encoder's frames.
struct SoundPathState {
    bool audio_resample = false;
    SwrPtr audio_resampler;
    AudioFifoPtr sample_fifo;
    FramePtr resampled;                       // resampler output, in the encoder's format
    FramePtr audio_frame;                     // one encoder frame
    int64_t next_audio_pts = AV_NOPTS_VALUE;  // samples, contiguous from the first frame
    // "-loudness": shapes the resampled sound before it is queued for the encoder.
    std::unique_ptr<LoudnessShaper> loudness;
    std::vector<int16_t> shaped;        // the shaper's output, reused
    std::vector<int16_t> shaper_input;  // float sound as the shaper takes it, reused
    std::vector<float> shaped_float;    // the shaper's output in the encoder's float format
};

// What the encoder said about its last frame (packet side data), and the two-pass statistics.
struct EncoderStatistics {
    bool has_coded_frame = false;
    int coded_quality = 0;
    int coded_pict_type = 0;
    uint64_t coded_error[4] = {0, 0, 0, 0};
    FilePtr pass_log_file;
    std::unique_ptr<char, AvFree> stats_in;
};

// One output stream of the run: where it goes and how far it is, then its state split by what
// it serves.
struct OutputStreamState {
    int file_no = 0;
    int stream_no = 0;
    int index = 0;  // position in the whole output-stream table
    int source_no = 0;
    AVFormatContext* file = nullptr;  // owned by the option state
    AVStream* stream = nullptr;
    OutputStreamSetup* setup = nullptr;  // owns the encoder
    AVCodecContext* enc = nullptr;
    bool needs_encoding = false;
    bool encoder_fed = false;  // a frame went to the encoder (only then is it flushed)
    int frames_out = 0;
    bool input_ended = false;  // video: its source's pictures have all been emitted
    double input_time = 0;
    int64_t output_position = 0;
    double muxed_until = 0;  // seconds: end of the last packet written

    VideoPathState video;
    SoundPathState sound;
    PhoneLabelState label;
    EncoderStatistics coded;
};

struct Conversion;
class EncodePipeline;
struct EncodePipelineDeleter {
    void operator()(EncodePipeline* pipeline) const;
};

struct TranscodeRun {
    explicit TranscodeRun(Conversion& conversion) : conv(conversion) {}
    Conversion& conv;  // the options, the log, the stop request and the host's callbacks
    std::vector<InputFileState> files;
    std::vector<InputStreamState> inputs;
    std::vector<OutputStreamState> outputs;
    std::vector<AVFormatContext*> output_files;
    PacketPtr packet;                      // reused for every write
    int64_t packets_read = 0;              // from every input file, for the progress record
    bool write_failed = false;             // a write error, already reported
    std::vector<int64_t> packets_written;  // per output file
    bool aborted = false;                  // a failure inside the loop that ends the run
    bool size_limit_reached = false;       // "-fs": the file reached its size; nothing more goes in
    // The pipeline's stages and the write order, when the run uses them (encode_pipeline.h).
    std::unique_ptr<EncodePipeline, EncodePipelineDeleter> pipeline;
};

// Output time of a stream in seconds: pictures handed to the encoder for encoded video, samples
// handed to the encoder for encoded audio, the end of the last packet written otherwise.
double OutputTime(const OutputStreamState& ost);

// Offset (µs) that turns a timestamp of input file `file` into output time.
int64_t InputOffset(const TranscodeRun& run, int file);

}  // namespace velmora
