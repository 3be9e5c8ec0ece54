#pragma once
// How the engine opens a file to read, as the media layer does: the file itself and nothing it
// names. Only the file protocol (standard input through the pipe protocol), and no reader that
// follows references to other files or places (playlists, edit lists, session descriptions),
// so that a text saved as ".avi" cannot pull in whatever it lists.
#include <string>

#include "base/av_handles.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace velmora {

// What a local input is when it is not a file to read: "a named pipe", "a device", "a socket";
// empty for a regular file, a name that does not exist (the opening says so) and standard input.
// Opening a named pipe blocks until someone writes to it, a device may never end: they are
// refused before anything opens them.
std::string SpecialFileKind(const std::string& name);

// Whether the reader of that name takes its pictures from other files or places.
bool FollowsReferences(const char* readerName);

// The address to open for an input argument: "file:" and the path for a local file, so that a
// name with ":" in it stays a file name; standard input and capture devices as they are.
std::string InputUrlFor(const std::string& name, const AVInputFormat* forcedFormat);

// Adds the protocol and reader limits to the options of avformat_open_input.
void LimitToLocalReading(AVDictionary** options, const std::string& name);

// Opens `name` as every input is opened (InputUrlFor and LimitToLocalReading, no forced
// format); null on failure, with the library's code in `rc` when given.
InputFilePtr OpenLocalInput(const std::string& name, int* rc = nullptr);

// When opening `name` failed: the reader the library would have chosen for it, if that reader
// follows references (found from the file's first bytes only); null otherwise.
const AVInputFormat* RefusedReferenceReader(const std::string& name, const AVInputFormat* forcedFormat);

}  // namespace velmora
