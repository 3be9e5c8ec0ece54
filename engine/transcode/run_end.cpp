// The end of a conversion: encoders closed, trailers written, outputs closed, labelled and given
// their final names.
#include "engine/transcode/transcode_stages.h"

#include "base/display_rotation.h"
#include "engine/conversion.h"
#include "engine/engine_run.h"
#include "engine/transcode/phone_labelling.h"
#include "engine/report/engine_diagnostics.h"
#include "engine/transcode/progress_report.h"
#include "engine/transcode/audio_path.h"
#include "engine/transcode/encode_pipeline.h"
#include "engine/transcode/encoder_output.h"
#include "engine/transcode/input_file.h"
#include "engine/transcode/pass_statistics.h"
#include "engine/transcode/stream_time.h"
#include "engine/transcode/transcode_loop.h"
#include "engine/transcode/video_path.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/time.h>
}

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstring>

namespace velmora {

// Encoders are closed when the run ends; the first-pass statistics they read go with the run.
void CloseEncoders(TranscodeRun& run)
{
    for (OutputStreamState& ost : run.outputs) {
        if (ost.setup && ost.setup->enc) {
            ost.setup->enc->stats_in = nullptr;
            ost.setup->enc.reset();
        }
        ost.enc = nullptr;
    }
}

// Ends every output after the loop with its trailer, when every output of the run was written
// whole so far. False when the run failed.
bool WriteTrailers(TranscodeRun& run)
{
    bool whole = !run.write_failed && !run.aborted;
    for (size_t f = 0; whole && f < run.output_files.size(); ++f) {
        if (run.packets_written[f] == 0) {
            std::fprintf(
                stderr, "A>%s: nothing was converted\n", OutputDetails(run.conv, static_cast<int>(f)).name.c_str());
            whole = false;
        }
    }
    for (size_t f = 0; whole && f < run.output_files.size(); ++f) {
        const int rc = av_write_trailer(run.output_files[f]);
        if (rc < 0) {
            AVIOContext* pb = run.output_files[f]->pb;
            ReportWriteError(run.conv, static_cast<int>(f), pb && pb->error < 0 ? pb->error : rc);
            whole = false;
        }
    }
    if (!whole && run.write_failed)
        run.conv.log.Log(nullptr, kLogError, "Error while writing the output file\n");
    return whole;
}

// Closes every output's file; when the run was whole so far and every file closed cleanly, the
// outputs take their final names (otherwise their staged files go with the run). False when the
// run failed.
bool CloseOutputs(TranscodeRun& run, bool whole)
{
    for (size_t f = 0; f < run.output_files.size(); ++f) {
        const int rc = CloseOutputStream(run.conv, static_cast<int>(f));
        if (rc < 0 && whole) {
            ReportWriteError(run.conv, static_cast<int>(f), rc);
            whole = false;
        }
    }
    whole = whole && LabelPhoneFiles(run);
    for (size_t f = 0; whole && f < run.output_files.size(); ++f)
        if (CommitOutput(run.conv, static_cast<int>(f), run.conv.stop.Flag() != 0) < 0)
            whole = false;
    return whole;
}

}  // namespace velmora
