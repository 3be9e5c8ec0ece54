#pragma once
// A C stream that closes itself.
#include <cstdio>
#include <memory>

namespace velmora {

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

}  // namespace velmora
