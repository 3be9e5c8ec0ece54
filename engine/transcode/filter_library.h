#pragma once
// libavfilter (subtitle drawing) is loaded only by a run that asks for it: like libavdevice, it
// drags in a large set of system libraries (libass, fontconfig and many more), and a plain
// conversion starts without them.
#include <cstdint>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace velmora {

// The library's functions this engine uses.
struct FilterLibrary {
    decltype(&avfilter_graph_alloc) graph_alloc = nullptr;
    decltype(&avfilter_graph_free) graph_free = nullptr;
    decltype(&avfilter_get_by_name) get_by_name = nullptr;
    decltype(&avfilter_graph_alloc_filter) graph_alloc_filter = nullptr;
    decltype(&avfilter_init_dict) init_dict = nullptr;
    decltype(&avfilter_link) link = nullptr;
    decltype(&avfilter_graph_config) graph_config = nullptr;
    decltype(&av_buffersrc_add_frame_flags) buffersrc_add_frame_flags = nullptr;
    decltype(&av_buffersink_get_frame) buffersink_get_frame = nullptr;
    bool complete = false;  // every function found
};

// Loads the library once; null when it (or one of the functions) is not there.
const FilterLibrary* LoadFilterLibrary();

}  // namespace velmora
