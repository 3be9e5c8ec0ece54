#pragma once
// What a path names, as stat() tells it (links followed): told apart before anything opens it,
// since opening a named pipe blocks until someone writes to it and a device may never end.
#include <string>

namespace velmora {

enum class FileKind { kNothing, kFile, kFolder, kNamedPipe, kDevice, kSocket };

FileKind KindOfFile(const std::string& path);

// A named pipe, a device or a socket: nothing a conversion can read as a file.
inline bool IsSpecialFile(FileKind kind)
{
    return kind == FileKind::kNamedPipe || kind == FileKind::kDevice || kind == FileKind::kSocket;
}

}  // namespace velmora
