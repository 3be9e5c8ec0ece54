/*
 * Limits what a subtitle script can ask of libass, so that extreme sizes or crowds of lines do not
 * make drawing costly. The track is changed in place: first the styles' numbers are clamped, then
 * the same kinds of number inside the events' override tags, and last the events beyond the number
 * allowed on screen at once are removed. Size limits scale with the script's height, so one rule
 * fits scripts of different resolutions. The caller gets back how many events were dropped.
 */
#include "engine/transcode/subtitle_bounds.h"

#include <ass/ass.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <queue>
#include <string>
#include <vector>

namespace velmora {

namespace {

// Largest values, relative to the script's height where they are sizes: a font as tall as the
// picture, text four times as wide or tall as its font, borders and blur a quarter of it.
constexpr double kLargestScale = 4.0;           // 1.0 = 100 %
constexpr double kLargestScalePercent = 400.0;  // as the tags write it
constexpr double kLargestBorderShare = 0.25;

// One override tag and the largest magnitude its number may have; negative values are held to the
// same distance from zero.
struct TagBound {
    const char* name;  // after the backslash
    double largest;
};

double Clamped(double value, double largest) { return std::clamp(value, -largest, largest); }

// The override blocks' numbers held to their bounds; everything else as it was.
std::string BoundedText(const char* text, const std::vector<TagBound>& bounds)
{
    std::string out;
    const size_t length = std::strlen(text);
    out.reserve(length);
    bool inBlock = false;
    for (size_t at = 0; at < length;) {
        const char c = text[at];
        if (c == '{')
            inBlock = true;
        else if (c == '}')
            inBlock = false;
        if (!inBlock || c != '\\') {
            out += c;
            ++at;
            continue;
        }
        // The longest tag name that matches ("fscx" before "fs").
        const TagBound* found = nullptr;
        size_t nameLength = 0;
        // The order of the table does not matter, because a match replaces an earlier one only
        // when its name is longer.
        for (const TagBound& bound : bounds) {
            const size_t n = std::strlen(bound.name);
            if (n > nameLength && std::strncmp(text + at + 1, bound.name, n) == 0) {
                found = &bound;
                nameLength = n;
            }
        }
        const char* number = text + at + 1 + nameLength;
        char* end = nullptr;
        const double value = found ? std::strtod(number, &end) : 0;
        // A tag not in the table, or one without a plain number after it, is left alone. Only its
        // backslash is copied here, and the loop then copies the rest character by character.
        if (!found || end == number || (*number != '-' && *number != '.' && (*number < '0' || *number > '9'))) {
            out += c;
            ++at;
            continue;
        }
        out += '\\';
        out.append(found->name);
        const double bounded = Clamped(value, found->largest);
        // A number within bounds keeps its original spelling, so unchanged text compares equal
        // later. With a height of 288, "\fs20" stays as it is and "\fs1000" becomes
        // "\fs288.000000".
        out += bounded == value ? std::string(number, static_cast<size_t>(end - number)) : std::to_string(bounded);
        at = static_cast<size_t>(end - text);
    }
    return out;
}

void BoundStyles(ASS_Track* track, double height)
{
    for (int i = 0; i < track->n_styles; ++i) {
        ASS_Style& style = track->styles[i];
        // Sizes, scales, outline and blur cannot go below 0, but the shadow keeps its sign because
        // it is an offset.
        style.FontSize = std::clamp(style.FontSize, 0.0, height);
        style.ScaleX = std::clamp(style.ScaleX, 0.0, kLargestScale);
        style.ScaleY = std::clamp(style.ScaleY, 0.0, kLargestScale);
        style.Outline = std::clamp(style.Outline, 0.0, height * kLargestBorderShare);
        style.Shadow = Clamped(style.Shadow, height * kLargestBorderShare);
        style.Blur = std::clamp(style.Blur, 0.0, height * kLargestBorderShare);
    }
}

void BoundEventTags(ASS_Track* track, double height)
{
    const double border = height * kLargestBorderShare;
    const std::vector<TagBound> bounds = {{"fs", height}, {"fscx", kLargestScalePercent},
        {"fscy", kLargestScalePercent}, {"bord", border}, {"xbord", border}, {"ybord", border}, {"shad", border},
        {"xshad", border}, {"yshad", border}, {"blur", border}, {"be", border}, {"fsp", height}};
    for (int i = 0; i < track->n_events; ++i) {
        ASS_Event& event = track->events[i];
        // Without a brace there is no override block, so the text needs no scan.
        if (!event.Text || !std::strchr(event.Text, '{'))
            continue;
        const std::string bounded = BoundedText(event.Text, bounds);
        if (bounded == event.Text)
            continue;
        char* copy = static_cast<char*>(std::malloc(bounded.size() + 1));
        if (!copy)
            continue;
        std::memcpy(copy, bounded.c_str(), bounded.size() + 1);
        std::free(event.Text);  // libass owns it with malloc's free
        event.Text = copy;
    }
}

// Keeps, in the order of their starts, each event that finds fewer than the most on screen.
int DropCrowdedEvents(ASS_Track* track)
{
    std::vector<int> order(static_cast<size_t>(track->n_events));
    for (int i = 0; i < track->n_events; ++i)
        order[static_cast<size_t>(i)] = i;
    // Sorts indices, not events, so the track keeps its own order. The stable sort lets events
    // with equal starts compete in track order.
    std::stable_sort(order.begin(), order.end(),
        [track](int a, int b) { return track->events[a].Start < track->events[b].Start; });
    std::priority_queue<long long, std::vector<long long>, std::greater<>> ends;  // of the kept ones on screen
    std::vector<bool> keep(static_cast<size_t>(track->n_events), false);
    for (int i : order) {
        const ASS_Event& event = track->events[i];
        // The earliest end is on top, so expired events leave first. An event ending at 2000 makes
        // room for one that starts at 2000.
        while (!ends.empty() && ends.top() <= event.Start)
            ends.pop();
        // A dropped event adds no end time, so it takes no place from later ones.
        if (static_cast<int>(ends.size()) >= kMostSubtitlesAtOnce)
            continue;
        keep[static_cast<size_t>(i)] = true;
        ends.push(event.Start + event.Duration);
    }
    int kept = 0;
    // Closes the gaps in place. kept never passes i, so no unread event is overwritten. Each kept
    // event's strings move with its struct, and slots past the new count are no longer used.
    for (int i = 0; i < track->n_events; ++i) {
        if (keep[static_cast<size_t>(i)])
            track->events[kept++] = track->events[i];
        else
            ass_free_event(track, i);
    }
    const int dropped = track->n_events - kept;
    track->n_events = kept;
    return dropped;
}

}  // namespace

int BoundSubtitleTrack(ASS_Track* track)
{
    if (!track)
        return 0;
    // A script without a usable height gets 288, so the limits are never zero. A height of 720
    // allows borders up to 180.
    const double height = track->PlayResY > 0 ? track->PlayResY : 288;
    BoundStyles(track, height);
    BoundEventTags(track, height);
    return DropCrowdedEvents(track);
}

}  // namespace velmora
