#pragma once
// Output files are written under a hidden name in their own folder and take their final name
// only once they are whole, so that a failed run never leaves a broken file behind nor spoils
// an earlier one. The hidden name says what it is and which process wrote it:
//   <folder>/.velmora-partial-<pid>-<serial>-<final name>
// A process that was killed cannot remove its file; the next output set up in that folder
// removes every such file whose process has ended.
#include <cstdint>
#include <string>

#include "base/file_handle.h"

namespace velmora {

// The local file an output or input argument names: "file:" is dropped, every other name
// (also with ":" in it) is a path. Empty for "pipe:" and "-".
std::string LocalPathOf(const std::string& argument);

// The hidden name the output `finalPath` is written under by this process.
std::string StagedPathFor(const std::string& finalPath, int serial);

// The file a path names once its symbolic links are followed (the path itself when it is none).
// An output named by a link is written where the link points, and the link stays.
std::string ThroughSymbolicLinks(const std::string& path);

// Removes the partial files of ended processes of this user from the folder of `finalPath`.
void RemoveAbandonedStagedFiles(const std::string& finalPath);

// Creates the staged file (mode 0666 less the umask, refusing an existing name). 0 or a
// negative FFmpeg error code.
int CreateStagedFile(const std::string& stagedPath);

// Moves the finished staged file to its final name, replacing what was there in one step.
// 0 or a negative FFmpeg error code.
int CommitStagedFile(const std::string& stagedPath, const std::string& finalPath);

// Keeps the disk writing a staged file out while the conversion still writes it, so that the
// fsync before the rename has little left to wait for: otherwise the whole file goes to the disk
// at the end, while every core waits (50 ms for a minute of CIF video here). A hint only: where
// the file system cannot take it, nothing happens.
class StagedWriteback {
public:
    StagedWriteback() = default;
    explicit StagedWriteback(const std::string& stagedPath);

    // The file has `written` bytes: once a step's worth came since the last start, the disk
    // starts writing them out, in the background.
    void Written(int64_t written);

private:
    FilePtr m_file;         // read-only: only for the hint
    int64_t m_started = 0;  // bytes handed to the disk so far
};

// Where a stopped conversion's part goes when an earlier file has the final name, which it
// must not replace: "<folder>/<name> (stopped)<extension>".
std::string StoppedOutputPath(const std::string& finalPath);

// Whether two paths name the same file: device and inode when both exist, the resolved paths
// otherwise.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace velmora
