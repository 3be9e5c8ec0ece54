#pragma once
// The conversion on two threads: the caller's thread reads, decodes, turns, scales and resamples
// and encodes the sound, as before; each encoded video stream gets an encoder thread of its own.
// Every packet is still written on the caller's thread and in the order a one-thread run writes
// it: a picture handed to an encoder leaves a place in the write order that its packets take
// when they come back. So the file, the statistics and the final progress figures are the same
// bytes and numbers as on one thread, and the progress callback, the host's message pump and the
// stop request keep running on the caller's thread.
#include <memory>

#include "engine/transcode/transcode_state.h"
#include "engine/transcode/video_path.h"

namespace velmora {

using EncodePipelinePtr = std::unique_ptr<EncodePipeline, EncodePipelineDeleter>;

// The pipeline for the run, or null when the run stays on one thread: the environment variable
// VELMORA_ONE_THREAD=1 asks for that (comparisons, debugging), and so do "-vstats" (its lines
// read the counters at each packet) and "-fs" (it stops at a size only the written file knows).
EncodePipelinePtr StartEncodePipeline(TranscodeRun& run);

// Whether `ost`'s pictures go to an encoder thread.
bool EncodesOnItsOwnThread(const TranscodeRun& run, const OutputStreamState& ost);

// Hands a source picture to `ost`'s encoder thread, which crops or scales it and encodes its
// copies (a job without a source ends the encoder's input). Waits while the thread has its few
// pictures queued: memory stays bounded whatever the source's length.
void SubmitPicture(TranscodeRun& run, OutputStreamState& ost, PictureJob job);

// Takes a packet into the write order (a copy of what `pkt` holds).
void QueuePacket(TranscodeRun& run, OutputStreamState& ost, const AVPacket* pkt);

// Writes what the pipeline holds, in order: only what is ready, or (wait) everything, once every
// encoder thread has answered. True while the pipeline is writing its packets itself.
void WriteQueuedPackets(TranscodeRun& run, bool wait);
bool PipelineIsWriting(const TranscodeRun& run);

// Waits for every encoder thread, writes what is left and ends the pipeline: from here the run
// is on one thread again (trailers, labels).
void FinishEncodePipeline(TranscodeRun& run);

}  // namespace velmora
