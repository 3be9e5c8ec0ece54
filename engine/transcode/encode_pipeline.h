#pragma once
// The conversion on several threads: the caller's thread reads, decodes, turns and resamples, as
// before; the stages after it (pictures cropped or scaled, pictures and sound encoded) are done
// by worker threads and by the caller while it waits for them (stage_work.h).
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
// read the counters at each packet), "-fs" (it stops at a size only the written file knows) and
// a process that may use one CPU only.
EncodePipelinePtr StartEncodePipeline(TranscodeRun& run);

// Whether the run will use the pipeline (the options and environment allow it).
bool PipelineAllowed(const Conversion& c);

// The CPUs the conversion may keep busy: those the process may use (base/usable_cpus.h), or the
// host's share of them where it gives one.
int ConversionCpus(const Conversion& c);

// The decoders' threads when nobody asked for a number, for a stream of pictures of
// `sourcePixels` (0 for sound), by the conversion's CPUs and engine/plan/thread_plan.h: one when
// VELMORA_ONE_THREAD=1 asks for one thread; without the pipeline, one per CPU; beside the
// pipeline, whose caller and worker keep two CPUs busy, what is left beyond those two; never more
// than the pictures' size makes worth their hand-overs. Frame threads that only compete with the
// pipeline's stages for the cores add their own cost and take nothing off the wall time
// (measured with bench_engine on two cores: a third less decoder CPU time).
int DecoderThreads(const Conversion& c, long long sourcePixels);

// The pipeline's workers for the run: one fewer than the conversion's CPUs, no more than the
// size of its largest source pictures makes worth it.
int StageWorkers(const TranscodeRun& run);

// Whether `ost`'s pictures or sound go to the pipeline's stages.
bool EncodesOnItsOwnThread(const TranscodeRun& run, const OutputStreamState& ost);

// Hands a source picture to `ost`'s stages, which crop or scale it and encode its
// copies (a job without a source ends the encoder's input). While the stream has its few
// pictures queued, the caller works on them itself: memory stays bounded whatever the source's
// length.
void SubmitPicture(TranscodeRun& run, OutputStreamState& ost, PictureJob job);

// Hands a frame of sound in the encoder's format to `ost`'s stage (none: the end of the
// input); while the stream has a second's worth queued, the caller works on the queue itself.
void SubmitSamples(TranscodeRun& run, OutputStreamState& ost, FramePtr samples);

// Takes a packet into the write order (a copy of what `pkt` holds).
void QueuePacket(TranscodeRun& run, OutputStreamState& ost, const AVPacket* pkt);

// Writes what the pipeline holds, in order: only what is ready, or (wait) everything, once every
// stage has answered. True while the pipeline is writing its packets itself.
void WriteQueuedPackets(TranscodeRun& run, bool wait);
bool PipelineIsWriting(const TranscodeRun& run);

// Waits for every stage, writes what is left and ends the pipeline: from here the run
// is on one thread again (trailers, labels).
void FinishEncodePipeline(TranscodeRun& run);

}  // namespace velmora
