/*
 * Finds where the last path component starts, then cuts it at the last dot.
 */
#include "base/path_text.h"

namespace velmora {

std::string FileNameWithoutExtension(const std::string& path)
{
    size_t nameStart = 0;
    for (size_t i = path.size(); i > 0; --i) {
        if (IsPathSeparator(static_cast<unsigned char>(path[i - 1]))) {
            nameStart = i;
            break;
        }
    }
    const size_t dot = path.rfind('.');
    // In "/a.b/clip" the dot at 2 lies before the name at 5.
    if (dot == std::string::npos || dot < nameStart)
        return {};
    return path.substr(nameStart, dot - nameStart);
}

}  // namespace velmora
