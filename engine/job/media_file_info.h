#pragma once
// What a probe of a media file tells: a plain fixed-layout record.
namespace velmora {

struct MediaFileInfo {
    char filename[256];          // the path as the library reports it
    char format_name[32];        // short name of the detected container format
    float size;                  // file size in KB (bytes / 1024, integer division)
    float duration;              // seconds
    float start_time;            // seconds
    int bit_rate;                // container bit rate, kbit/s
    int stream_count;            // number of streams in the file (may exceed 10)
    int width;                   // frame width of the last video stream
    int height;                  // frame height of the last video stream
    float frame_rate;            // frame rate of the last video stream
    char stream_texts[10][128];  // one description per stream, for the first ten streams
};

}  // namespace velmora
