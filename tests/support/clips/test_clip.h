#pragma once
// Synthetic media clips for tests, written with the FFmpeg libraries: a moving test pattern
// (every frame differs) and a tone per audio channel, in any container and codecs this build
// can write.
//
//   velmora::test::ClipSpec clipSpec = velmora::test::presetClip(velmora::test::ClipKind::Avi);
//   clipSpec.durationSec = 1.0;
//   ASSERT_EQ(velmora::test::makeClip(clipSpec, dir + "/a.avi"), 0);
#include <string>
#include <vector>

namespace velmora::test {

// What the pictures show.
enum class ClipPicture {
    Moving,   // scrolling gradient, a moving box, drifting colours (every frame differs)
    Still,    // the first picture of Moving, held for the whole clip
    Noisy,    // Panning with random grain on every pixel of every frame
    Panning,  // soft shapes panning slowly with a ball crossing them, like a filmed scene
    Flash,    // dark grey, white for kFlashSec from each flash onset (flashOnsets below); the
              // sound is silent but for a beep of kBeepSec at the same instants
    Circle,   // a white disc on grey, round as the picture is shown (sample aspect ratio
              // applied), its diameter kCircleShare of the picture's height
};

inline constexpr double kFlashSec = 0.24;
inline constexpr double kBeepSec = 0.1;
inline constexpr double kCircleShare = 0.6;

struct ClipSpec {
    std::string container;             // muxer name ("avi", "mpeg", "vcd", "asf", "mov", "mp4",
                                       // "rm", "swf", "3gp", "matroska", "wav"...); empty: from the path
    std::string videoCodec = "mpeg4";  // encoder name; empty: no video stream
    int width = 160;
    int height = 120;
    int fpsNum = 25;
    int fpsDen = 1;
    double durationSec = 1.0;
    std::string audioCodec = "libmp3lame";  // encoder name; empty: no audio stream
    int sampleRate = 44100;
    int channels = 2;
    int videoStreams = 1;  // used only when videoCodec is set
    int audioStreams = 1;  // used only when audioCodec is set
    int videoBitrate = 0;  // bit/s; 0: the encoder's default
    int gopSize = 12;      // pictures from one key picture to the next; 1: intra only
    int audioBitrate = 0;  // bit/s; 0: a sensible rate for the codec
    // Timestamps as real recordings carry them:
    double clockStartSec = 0;        // the container's clock at the first picture and sound
                                     // (added to every timestamp; MPEG muxers add their preload)
    double jumpAtSec = 0;            // content time at which the clock jumps (0: no jump); the
                                     // clip is then two recordings joined byte-wise, so only for
                                     // containers that can be joined so ("mpeg", "mpegts")
    double jumpBySec = 0;            // how far the clock jumps there: forwards > 0, backwards < 0
    bool variableFrameRate = false;  // pictures at irregular intervals (a millisecond clock, gaps
                                     // of 17 to 67 ms around the nominal rate), as phones record
    ClipPicture picture = ClipPicture::Moving;
    int rotationDegrees = 0;        // clockwise turn a player must give the pictures (display
                                    // matrix of the video stream): 0, 90, 180 or 270
    bool orientationMarks = false;  // pictures show the four orientation marks (below) instead
                                    // of the moving pattern, upright once turned as recorded
    int sampleAspectNum = 0;        // shape of a stored pixel (16:9 PAL DVD: 64:45); 0: square
    int sampleAspectDen = 0;
};

// With ClipPicture::Flash: where each flash and beep starts, in seconds of content time. One a
// second from 1 s, each on the first picture at or after the whole second, while a whole flash
// still fits before the clip's end.
std::vector<double> flashOnsets(const ClipSpec& clipSpec);

// Luma of the four quarters of an upright picture with orientation marks: top left, top right,
// bottom left, bottom right. No turn or mirror of the picture keeps all four in place.
inline constexpr int kMarkTopLeft = 220, kMarkTopRight = 160, kMarkBottomLeft = 100, kMarkBottomRight = 40;

// The kinds of source file the converter is asked to read, each with the codecs such files carry.
enum class ClipKind {
    Avi,     // AVI, MPEG-4 Part 2 + MP3
    MpegPs,  // MPEG program stream (.mpg), MPEG-1 video + MP2
    VcdDat,  // VCD ".dat", MPEG-1 video + MP2
    Wmv,     // ASF (.wmv), WMV2 + WMA2
    Asf,     // ASF (.asf), WMV2 + WMA2
    Mov,     // QuickTime (.mov), H.264 (MPEG-4 Part 2 without an H.264 encoder) + AAC
    Mp4,     // MP4 (.mp4), as Mov
    Rm,      // RealMedia (.rm), RealVideo 1 + AC-3
    Swf,     // Flash (.swf), Sorenson H.263 + MP3
};

// Every kind above, in declaration order.
const std::vector<ClipKind>& allClipKinds();

// A ready description of a clip for the kind (160x120 (RM: 176x144), 25 fps, 1 s, 44100 Hz stereo unless the kind needs
// other).
ClipSpec presetClip(ClipKind kind);

// A phone recording: the container's usual sound (Opus in WebM, AAC elsewhere) at 48 kHz, the
// orientation marks, and the clockwise turn a player must give the stored pictures.
ClipSpec phoneClip(const std::string& container, const std::string& videoCodec, int storedWidth, int storedHeight,
    int rotationDegrees, double seconds);

// A 16:9 PAL DVD: MPEG-2 and MP2 in a program stream, 720 x 576 stored, each pixel shown 64/45
// as wide, showing a round disc.
ClipSpec widescreenDvdClip(double seconds);

// File extension of the kind, with the dot (".avi", ".mpg", ".dat", ".wmv"...).
std::string clipExtension(ClipKind kind);

// Short readable name of the kind ("avi", "mpegps", "vcddat"...), usable in test names.
std::string clipKindName(ClipKind kind);

// True when this build has an encoder of that name.
bool hasEncoder(const std::string& name);

// Writes the clip to path. Returns 0 on success, else a negative FFmpeg error code; error (when
// given) receives a readable reason.
int makeClip(const ClipSpec& clipSpec, const std::string& path, std::string* error = nullptr);

// Damaged copies of a file, for bad-input tests. Each returns false when the file cannot be read
// or written.
bool writeTruncatedCopy(const std::string& from, const std::string& to, double keepFraction = 0.5);
bool writeJunkMiddleCopy(const std::string& from, const std::string& to);  // middle third random
bool writeRandomFile(const std::string& path, size_t bytes, unsigned seed = 1);

}  // namespace velmora::test
