// One conversion from the opened inputs to the created outputs, stage after stage
// (transcode_stages.h): set-up, the packet loop, draining, trailers and commitment.
#include "engine/transcode/transcode_loop.h"

#include "engine/conversion.h"
#include "engine/engine_run.h"
#include "engine/transcode/progress_report.h"
#include "engine/transcode/video_stats.h"
#include "engine/transcode/encode_pipeline.h"
#include "engine/transcode/input_file.h"
#include "engine/transcode/output_file.h"
#include "engine/transcode/transcode_stages.h"

namespace velmora {

int ConvertFiles(Conversion& c)
{
    // The stop request is the host's to clear: one raised while the inputs were still being
    // opened is kept and ends the run at its first packet.
    c.dup_count = c.drop_count = 0;
    TranscodeRun run(c);
    run.packet.reset(av_packet_alloc());
    struct EncoderCloser {
        TranscodeRun& run;
        ~EncoderCloser()
        {
            run.pipeline.reset();  // its threads use the encoders
            CloseEncoders(run);
        }
    } closer{run};
    if (!run.packet || !SetUpStreams(run) || !StartOutputs(run))
        return -1;

    run.pipeline = StartEncodePipeline(run);
    RunPacketLoop(run);
    DrainDecoders(run);
    FinishEncodePipeline(run);
    const bool trailersWritten = WriteTrailers(run);
    ReportProgress(run, true);  // while the files are open: the report gives their sizes
    FlushVideoStats(c);
    return CloseOutputs(run, trailersWritten) ? 0 : -1;
}

int RunTranscode(Conversion& c) { return ConvertFiles(c); }

void CloseEngineFiles(Conversion& c)
{
    CloseOutputFiles(c);
    CloseInputFiles(c);
}

}  // namespace velmora
