#pragma once
// Output files: each non-option argument creates one, with at most one video stream (index 0)
// and one audio stream after it, whose encoder parameters come from the options collected so
// far. The muxer contexts sit in the conversion's options.output_files; this module keeps, beside each, the
// prepared encoders that the transcode loop opens.
#include "base/av_handles.h"
#include "engine/phone/phone_level.h"
#include "engine/transcode/staged_output.h"

#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace velmora {

struct Conversion;
struct EngineOptions;

struct OutputStreamSetup {
    AVStream* stream = nullptr;  // owned by the output context
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    bool copy = false;               // stream copy: no encoder
    const AVCodec* codec = nullptr;  // the encoder; null when this build has none for codec_id
    AVCodecID codec_id = AV_CODEC_ID_NONE;
    CodecContextPtr enc;                           // parameters filled here, opened by the transcode loop
    AVCodecID stored_codec_id = AV_CODEC_ID_NONE;  // what the container records, when not codec_id
    int bit_rate_tag = 0;                          // bit/s the container writes in its bit-rate fields
    float quality = 0;                             // fixed quality (lambda), 0 = rate control
    int copy_channels = 0;                         // stream copy of audio: "-ac", "-ar"
    int copy_sample_rate = 0;
    PhoneLevel level;  // the decoder level a phone file's video is held to (found: held)
};

struct OutputFileDetails {
    std::string name;
    std::string local_path;   // the file it names; empty for standard output or no file
    std::string staged_path;  // the hidden file written until the run ends well
    bool committed = false;   // the staged file has taken the final name
    StagedWriteback writeback;
    std::vector<OutputStreamSetup> streams;
};

OutputFileDetails& OutputDetails(Conversion& c, int index);

// Lets the disk write out what the staged output files have gained (see StagedWriteback).
void KeepOutputsWrittenOut(Conversion& c);

// Frees every prepared encoder, closes every output file and forgets them; a staged file that
// did not take its final name is removed.
void CloseOutputFiles(Conversion& c);

// Opens every output's byte stream: a file that writes to disk gets a hidden staged file beside
// its final name. False (after the message) when one cannot be opened or is one of the inputs.
bool OpenOutputStreams(Conversion& c);

// Closes output `index`'s byte stream, writing out what it buffered. 0 or a negative error code.
int CloseOutputStream(Conversion& c, int index);

// Gives output `index`'s staged file its final name. A conversion that was stopped does not
// replace an earlier file of that name: its part takes the stopped name (StoppedOutputPath)
// instead, and a message says where it is. 0 or a negative error code (after the message).
int CommitOutput(Conversion& c, int index, bool stopped);

// Prints that writing output `index` failed, with the cause.
void ReportWriteError(Conversion& c, int index, int error);

// The encoder the options name for a stream of this kind in this format, or the format's guess.
// Sets *id to the codec id even when this build has no encoder for it.
const AVCodec* ChooseEncoder(
    const EngineOptions& o, const AVOutputFormat* format, const char* filename, AVMediaType type, AVCodecID* id);

// The rate of the list (ended by 0/0) closest to `wanted`; on a tie the earlier entry stays.
AVRational ClosestFrameRate(const AVRational* list, AVRational wanted);

}  // namespace velmora
