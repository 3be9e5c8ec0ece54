/*
 * Fetches libavfilter's functions by name at run time and hands them out as one table, which
 * callers get only if it is complete.
 */
#include "engine/transcode/filter_library.h"

#include <dlfcn.h>

#include <string>

namespace velmora {
namespace {

template <typename Function> bool find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

FilterLibrary load()
{
    FilterLibrary f;
    // The major number comes from the headers compiled against, so the library loaded has matching
    // signatures: major 9 gives "libavfilter.so.9".
    const std::string name = "libavfilter.so." + std::to_string(LIBAVFILTER_VERSION_MAJOR);
    // Kept loaded for the life of the process, like the functions taken from it.
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return f;
    // The chain stops at the first name not found, leaving the later pointers null and complete
    // false.
    f.complete = find(library, "avfilter_graph_alloc", f.graph_alloc) &&
        find(library, "avfilter_graph_free", f.graph_free) && find(library, "avfilter_get_by_name", f.get_by_name) &&
        find(library, "avfilter_graph_alloc_filter", f.graph_alloc_filter) &&
        find(library, "avfilter_init_dict", f.init_dict) && find(library, "avfilter_link", f.link) &&
        find(library, "avfilter_graph_config", f.graph_config) &&
        find(library, "av_buffersrc_add_frame_flags", f.buffersrc_add_frame_flags) &&
        find(library, "av_buffersink_get_frame", f.buffersink_get_frame);
    return f;
}

}  // namespace

const FilterLibrary* LoadFilterLibrary()
{
    // Initialised on the first call, even with several threads calling; a failed load is
    // remembered too and not tried again.
    static const FilterLibrary library = load();
    return library.complete ? &library : nullptr;
}

}  // namespace velmora
