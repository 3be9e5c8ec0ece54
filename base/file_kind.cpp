/*
 * Maps the mode bits of one stat() call to a FileKind; an empty path and every stat() failure, a
 * dangling link included, give kNothing.
 */
#include "base/file_kind.h"

#include <sys/stat.h>

namespace velmora {

FileKind KindOfFile(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return FileKind::kNothing;
    if (S_ISREG(st.st_mode))
        return FileKind::kFile;
    if (S_ISDIR(st.st_mode))
        return FileKind::kFolder;
    if (S_ISFIFO(st.st_mode))
        return FileKind::kNamedPipe;
    if (S_ISSOCK(st.st_mode))
        return FileKind::kSocket;
    return FileKind::kDevice;
}

}  // namespace velmora
