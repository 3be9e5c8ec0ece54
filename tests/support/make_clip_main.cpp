// Writes one synthetic test clip, for scripts that check installed or unpacked programs.
// Usage: velmora_make_clip <kind> <path> [seconds] [picture] [width]x[height]
// kind: one of the clip kinds the tests use (avi, mpegps, vcddat, wmv, asf, mov, mp4, rm, swf);
// picture: moving (the kind's own), still, noisy (its grain kept at a bit per pixel) or panning.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/clips/test_clip.h"

int main(int argc, char** argv)
{
    using namespace velmora::test;
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr, "usage: %s kind path [seconds] [moving|still|noisy|panning] [WxH]\nkinds:", argv[0]);
        for (ClipKind kind : allClipKinds())
            std::fprintf(stderr, " %s", clipKindName(kind).c_str());
        std::fputc('\n', stderr);
        return 2;
    }
    const std::string wanted = argv[1];
    for (ClipKind kind : allClipKinds()) {
        if (clipKindName(kind) != wanted)
            continue;
        ClipSpec clipSpec = presetClip(kind);
        if (argc >= 4)
            clipSpec.durationSec = std::strtod(argv[3], nullptr);
        if (argc >= 5) {
            const std::string picture = argv[4];
            if (picture == "still")
                clipSpec.picture = ClipPicture::Still;
            else if (picture == "noisy")
                clipSpec.picture = ClipPicture::Noisy;  // its grain kept by a high rate below
            else if (picture == "panning")
                clipSpec.picture = ClipPicture::Panning;
            else if (picture != "moving") {
                std::fprintf(stderr, "unknown picture: %s\n", argv[4]);
                return 2;
            }
        }
        if (argc == 6 && std::sscanf(argv[5], "%dx%d", &clipSpec.width, &clipSpec.height) != 2) {
            std::fprintf(stderr, "not a size: %s\n", argv[5]);
            return 2;
        }
        if (clipSpec.picture == ClipPicture::Noisy)
            clipSpec.videoBitrate = clipSpec.width * clipSpec.height * clipSpec.fpsNum / clipSpec.fpsDen;
        std::string error;
        if (makeClip(clipSpec, argv[2], &error) != 0) {
            std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "unknown clip kind: %s\n", argv[1]);
    return 2;
}
