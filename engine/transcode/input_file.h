#pragma once
// Input files: opened by "-i" while the arguments are parsed, read by the transcode loop.
// The demuxer contexts themselves sit in the conversion's options.input_files; this module keeps, beside each,
// what the loop needs to know about how it was opened.
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct Conversion;

// Decoder settings taken from the options in force when the input was opened.
struct InputStreamSettings {
    int thread_count = 0;  // 0: as the usable CPUs allow (frame threads keep the output)
    int workaround_bugs = 1;
    int error_concealment = 3;
    int idct_algo = 0;
    int debug = 0;
    int lowres = 0;
    bool bitexact = false;
    bool rate_emu = false;  // "-re": read no faster than real time
};

struct InputFileDetails {
    std::string name;         // the file the demuxer opened (after the source-script rule)
    std::string local_path;   // that file as a path; empty for standard input
    int64_t seek_target = 0;  // µs in the file's own time, 0 when the input was not positioned
    int64_t seek_offset = 0;  // the "-ss" that positioned it, µs from the file's start; 0: none
    std::vector<InputStreamSettings> streams;
};

// Details of input file `index` (0 .. InputFileCount()-1).
const InputFileDetails& InputDetails(const Conversion& c, int index);

// Whether any stream of the opened inputs is video, and whether any is audio.
void InputKindsPresent(const Conversion& c, bool& anyVideo, bool& anyAudio);

// The source scripts the conversion front end writes into this process's private temporary
// folder: a small file whose whole content is the path of an existing file stands for that
// file. Any other file is opened as itself. Returns the path to open.
std::string ResolveSourceScript(const std::string& name);
// The script's file name for the front end's job slot `slot` (0, 1, ...): "vlmpsp.avs" for the
// first, "vlmpsp-<slot>.avs" for the jobs that run beside it.
std::string SourceScriptFileName(int slot);
// Whether `fileName` is one of those names.
bool IsSourceScriptFileName(const std::string& fileName);

// Closes every input file and forgets their details.
void CloseInputFiles(Conversion& c);

}  // namespace velmora
