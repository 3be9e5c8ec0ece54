#pragma once
// Subtitles drawn within what a phone screen can show, whatever the file says: a glyph no taller
// than the picture (one cue asking for a 100,000-pixel font took 6 GB), scales and borders held
// in proportion, and no more cues on screen at once than a player shows (a file of 100,000
// events, hundreds of them at a time, took a minute for 8 seconds of video).
#include <ass/ass_types.h>

namespace velmora {

// Cues on screen at once, at most: later ones that would come beyond it are not drawn.
constexpr int kMostSubtitlesAtOnce = 16;

// Holds the track's styles and its events' override tags to the bounds above (in the script's
// own coordinates), and drops the events that would pass the count on screen. Returns how many
// events were dropped.
int BoundSubtitleTrack(ASS_Track* track);

}  // namespace velmora
