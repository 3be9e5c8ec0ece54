#pragma once
// One conversion: everything a run of the engine reads and writes - the parsed options, the
// input and output tables, the progress record, the stop request, the counters, the statistics
// file and the log. A process may run several at once, each on its own thread; nothing of one
// is seen by another.
#include <cstdint>
#include <vector>

#include "base/file_handle.h"
#include "engine/report/engine_diagnostics.h"
#include "engine/engine_host.h"
#include "engine/options/engine_options.h"
#include "engine/transcode/input_file.h"
#include "engine/transcode/output_file.h"
#include "engine/report/progress_record.h"

namespace velmora {

struct Conversion {
    explicit Conversion(const EngineHost& givenHost = EngineHost());
    ~Conversion();  // closes whatever the run left open
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    // The host's progress callback, if any.
    void CallProgressCallback(ProgressRecord* progressRecord) const;
    // The host's message pump, if any.
    void PumpHostMessages() const;

    EngineHost host;
    EngineOptions options;
    EngineLogger log;
    StopRequest own_stop;
    StopRequest& stop;  // the host's request, or own_stop

    // Beside each opened input and output, what the transcode loop needs to know of it.
    std::vector<InputFileDetails> input_details;
    std::vector<OutputFileDetails> output_details;

    // Progress: the record handed to the host, and when the last report was made (µs).
    ProgressRecord record{};
    int64_t last_report_time = -1;

    // Pictures the video path repeated and dropped to keep the output's frame rate.
    int dup_count = 0;
    int drop_count = 0;

    // "-vstats": the statistics file, opened at first use.
    FilePtr stats_file;
    bool stats_file_failed = false;

    // Zero samples that stand in for sound a source lacks; grown as needed.
    std::vector<uint8_t> silence;
};

}  // namespace velmora
