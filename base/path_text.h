#pragma once
// Small path helpers on plain text, shared by the engine and the window: where a name ends and
// what it is called without its extension. On Windows both slashes separate folders.
#include <string>

namespace velmora {

constexpr bool IsPathSeparator(char32_t c)
{
#ifdef _WIN32
    return c == U'/' || c == U'\\';
#else
    return c == U'/';
#endif
}

// The last component of `path` up to its last dot: "/a/clip.avi" gives "clip". A name without
// a dot (or with the dot only in a folder name) gives an empty text.
std::string FileNameWithoutExtension(const std::string& path);

}  // namespace velmora
