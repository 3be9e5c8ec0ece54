#pragma once
// Output files are written under a hidden name in their own folder and take their final name
// only once they are whole, so that a failed run never leaves a broken file behind nor spoils
// an earlier one. The hidden name says what it is and which process wrote it:
//   <folder>/.velmora-partial-<pid>-<serial>-<final name>
// A process that was killed cannot remove its file; the next output set up in that folder
// removes every such file whose process has ended.
#include <string>

namespace velmora {

// The local file an output or input argument names: "file:" is dropped, every other name
// (also with ":" in it) is a path. Empty for "pipe:" and "-".
std::string LocalPathOf(const std::string& argument);

// The hidden name the output `finalPath` is written under by this process.
std::string StagedPathFor(const std::string& finalPath, int serial);

// Removes the partial files of ended processes of this user from the folder of `finalPath`.
void RemoveAbandonedStagedFiles(const std::string& finalPath);

// Creates the staged file (mode 0666 less the umask, refusing an existing name). 0 or a
// negative FFmpeg error code.
int CreateStagedFile(const std::string& stagedPath);

// Moves the finished staged file to its final name, replacing what was there in one step.
// 0 or a negative FFmpeg error code.
int CommitStagedFile(const std::string& stagedPath, const std::string& finalPath);

// Where a stopped conversion's part goes when an earlier file has the final name, which it
// must not replace: "<folder>/<name> (stopped)<extension>".
std::string StoppedOutputPath(const std::string& finalPath);

// Whether two paths name the same file: device and inode when both exist, the resolved paths
// otherwise.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace velmora
