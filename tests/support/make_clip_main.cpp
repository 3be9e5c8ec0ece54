// Writes one synthetic test clip, for scripts that check installed or unpacked programs.
// Usage: velmora_make_clip <kind> <path> [seconds]
// kind: one of the clip kinds the tests use (avi, mpegps, vcddat, wmv, asf, mov, mp4, rm, swf).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/clips/test_clip.h"

int main(int argc, char** argv)
{
    using namespace velmora::test;
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s kind path [seconds]\nkinds:", argv[0]);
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
        if (argc == 4)
            clipSpec.durationSec = std::strtod(argv[3], nullptr);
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
