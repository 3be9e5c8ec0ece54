#pragma once
// Subtitles drawn into the pictures ("-burnsubs"): a phone's player shows no subtitle track, so
// the text goes into the picture itself. It is drawn at the output size, after scaling and the
// letterbox bands, so it stays sharp: libass renders it, from the events the libraries' own
// subtitle decoders read from the stream or the file.
#include <cstdint>
#include <memory>
#include <string>

#include "base/av_handles.h"

namespace velmora {

// What "-burnsubs" names: an input's subtitle stream ("0:s:1": the second subtitle stream of
// input 0) or a subtitle file.
struct SubtitleSource {
    int input = -1;    // the input file's number; -1: `path` is a subtitle file
    int stream = 0;    // among that input's subtitle streams
    std::string path;  // the subtitle file, or the input's own file
};
SubtitleSource ParseSubtitleSource(const std::string& value);

// What the drawing needs to know of the pictures.
struct SubtitleCanvas {
    int width = 0;
    int height = 0;
    int format = -1;      // the pictures' pixel format
    int bottom_band = 0;  // rows of letterbox band at the bottom
};

// What a subtitle source turned out to be.
struct SubtitleProbe {
    bool usable = false;
    bool styled = false;   // ASS/SSA: its own styles are kept
    std::string codec;     // the decoder's name ("subrip", "ass", "dvd_subtitle", ...)
    std::string encoding;  // a text file's character set when it is not UTF-8 ("WINDOWS-1251")
    std::string why_not;   // when not usable: why, in a line for the log and the row
};

// Opens the source and says whether its subtitles can be drawn: a file that cannot be read, a
// stream that is not there, and picture-based subtitles (DVD and Blu-ray bitmaps, which the
// drawing filter does not take) cannot.
SubtitleProbe ProbeSubtitleSource(const SubtitleSource& source);

// The character set of a text file's bytes: empty for UTF-8 (or plain ASCII), otherwise the
// detected legacy set (Latin-1, Windows-1251 and the other sets a detector knows).
std::string DetectTextEncoding(const std::string& bytes);

// The style given to plain-text subtitles (SubRip, WebVTT, timed text): a font about one twelfth
// of the picture's height and never under 9 pixels, an outline, and a bottom margin that puts
// the line in the bottom band when the band holds it. In the units libass gives such subtitles
// (a script 288 rows high).
std::string PlainTextStyle(const SubtitleCanvas& canvas);

class EngineLogger;

class SubtitleBurner {
public:
    // Null (with `why_not` set) when the filter cannot be set up. What the drawing has to say
    // (libass's errors, cues left out) goes to `log`, or to standard error without one (the
    // preview, which has no conversion).
    static std::unique_ptr<SubtitleBurner> Create(const SubtitleSource& source, const SubtitleProbe& probe,
        const SubtitleCanvas& canvas, std::string& why_not, const EngineLogger* log = nullptr);
    ~SubtitleBurner();
    SubtitleBurner(const SubtitleBurner&) = delete;
    SubtitleBurner& operator=(const SubtitleBurner&) = delete;

    // The picture with the subtitles on screen at `timeMs` (the subtitles' own clock) drawn in; a
    // new frame, the given one is left as it is. Null when nothing is on screen then (or drawing
    // failed): the picture stays as it is.
    FramePtr Draw(const AVFrame* picture, int64_t timeMs);

private:
    struct Renderer;
    explicit SubtitleBurner(std::unique_ptr<Renderer> renderer);
    std::unique_ptr<Renderer> m_renderer;
};

}  // namespace velmora
