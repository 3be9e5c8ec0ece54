#pragma once
// Takes every packet an encoder has ready and writes it to the output file: timestamps in the
// stream's time base, the encoder's quality figures noted for the progress line, first-pass
// statistics appended to the log, the byte counters updated.
#include "engine/transcode/transcode_state.h"

#include <vector>

namespace velmora {

// Returns the size of the last packet written (0 when none), or -1 when writing failed.
int WriteEncodedPackets(TranscodeRun& run, OutputStreamState& ost);

// The steps of that for one packet: the first-pass statistics the encoder gave with it (right
// after it is received), then the counters, the stream's time base and the write. The packet
// is emptied; returns its size, or -1 when writing failed.
void WritePassStatistics(OutputStreamState& ost);
int WriteCodedPacket(TranscodeRun& run, OutputStreamState& ost, AVPacket* pkt);

// Takes every packet the encoder has ready into `packets`, each with its first-pass statistics
// written (the stage's half; the caller writes them with WriteCodedPacket).
void ReceiveEncodedPackets(OutputStreamState& ost, std::vector<PacketPtr>& packets);

// One frame, picture or sound (null: the end of the input), sent to the stream's encoder and the
// packets it gave taken into `packets` as ReceiveEncodedPackets does: the one encoding step of
// the pipeline's stages and of one-thread runs alike. False when the encoder refused the frame.
bool EncodeFrame(OutputStreamState& ost, const AVFrame* frame, std::vector<PacketPtr>& packets);

// Writes packets so taken, in order, with WriteCodedPacket: the size of the last one written (0
// when none), or -1 when a write failed (the rest are not written).
int WriteTakenPackets(TranscodeRun& run, OutputStreamState& ost, std::vector<PacketPtr>& packets);

// Ends the encoder's input and writes the packets it still held back.
void FlushEncoder(TranscodeRun& run, OutputStreamState& ost);

// Writes one packet already in the stream's time base; notes the stream's output time.
int WritePacket(TranscodeRun& run, OutputStreamState& ost, AVPacket* pkt);

}  // namespace velmora
