// "-target": the settings of a disc format (VCD, SVCD, DVD, DV) for a television norm, applied
// as if the options they stand for had been given.
#include "engine/report/engine_diagnostics.h"
#include "engine/conversion.h"
#include "engine/engine_run.h"
#include "engine/options/option_handlers.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace velmora {
namespace {

// Unknown doubles as "not decided yet": it keeps the searches below going and, if it survives
// them, leads to the fatal message.
enum class Norm { Unknown, Pal, Ntsc, Film };

// Thousandths of a frame per second, truncated, so that rates compare as integers: 30000/1001
// gives 29970 and 25/1 gives 25000. A zero denominator gives 0, which matches no norm.
int rateKey(AVRational r) { return r.den ? static_cast<int>(1000LL * r.num / r.den) : 0; }

// Film is never returned: 24000/1001 gives 23976 and counts as NTSC, so the film rate is reached
// only through the "film-" prefix.
Norm normOfRate(int key)
{
    if (key == 29970 || key == 23976)
        return Norm::Ntsc;
    if (key == 25000)
        return Norm::Pal;
    return Norm::Unknown;
}

// A frame rate in the options wins over the inputs, which are then searched in order. Only what
// the options hold at the time of the call counts.
Norm guessNorm(const Conversion& c)
{
    const EngineOptions& o = c.options;
    Norm norm = normOfRate(rateKey(o.frame_rate));
    for (size_t f = 0; norm == Norm::Unknown && f < o.input_files.size(); ++f) {
        const AVFormatContext* ic = o.input_files[f].get();
        // The norm test in both loop conditions ends the search at the first recognised rate; a
        // video stream at, say, 30/1 (key 30000) is passed over.
        for (unsigned s = 0; norm == Norm::Unknown && s < ic->nb_streams; ++s) {
            const AVStream* st = ic->streams[s];
            if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                norm = normOfRate(rateKey(st->r_frame_rate));
        }
    }
    if (norm != Norm::Unknown && o.verbose != 0)
        c.log.Log(nullptr, kLogInfo, "Assuming %s for target.\n", norm == Norm::Pal ? "PAL" : "NTSC");
    return norm;
}

}  // namespace

void ApplyTargetPreset(Conversion& c, const char* target)
{
    EngineOptions& o = c.options;
    std::string type = target ? target : "";
    Norm norm = Norm::Unknown;
    static const struct {
        const char* prefix;
        Norm norm;
    } kPrefixes[] = {{"pal-", Norm::Pal}, {"ntsc-", Norm::Ntsc}, {"film-", Norm::Film}};
    for (const auto& p : kPrefixes) {
        // Searching backwards from position 0 can match only at the start, so "pal-vcd" becomes
        // Pal and "vcd".
        if (type.rfind(p.prefix, 0) == 0) {
            norm = p.norm;
            type = type.substr(std::strlen(p.prefix));
            break;
        }
    }
    if (norm == Norm::Unknown)
        norm = guessNorm(c);
    if (norm == Norm::Unknown)
        c.log.Fatal("Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n"
                         "A>Please prefix target with \"pal-\", \"ntsc-\" or \"film-\",\n"
                         "A>or set a framerate with \"-r xxx\".\n");

    const bool pal = norm == Norm::Pal;
    const char* rate = pal ? "25" : norm == Norm::Ntsc ? "30000/1001" : "24000/1001";
    // 15 pictures at 25 per second and 18 at 30000/1001 both last about 0.6 seconds.
    const int gop = pal ? 15 : 18;
    if (type == "vcd") {
        OptVideoCodec(c, "mpeg1video");
        OptAudioCodec(c, "mp2");
        OptFormat(c, "vcd");
        OptFrameSize(c, pal ? "352x288" : "352x240");
        OptFrameRate(c, rate);
        o.gop_size = gop;
        // Average, peak and minimum are equal, which asks for a constant video rate.
        o.video_bit_rate = 1150000;
        o.video_rc_max_rate = 1150000;
        o.video_rc_min_rate = 1150000;
        o.video_rc_buffer_size = 40 * 1024 * 8;
        o.audio_bit_rate = 224000;
        o.audio_sample_rate = 44100;
        o.mux_packet_size = 2324;
        o.mux_rate = 2352 * 75 * 8;
        o.mux_preload = 0.44f;
    } else if (type == "svcd") {
        OptVideoCodec(c, "mpeg2video");
        OptAudioCodec(c, "mp2");
        OptFormat(c, "svcd");
        OptFrameSize(c, pal ? "480x576" : "480x480");
        OptFrameRate(c, rate);
        o.gop_size = gop;
        o.video_bit_rate = 2040000;
        o.video_rc_max_rate = 2516000;
        // No lower bound: the rate may fall on easy pictures, while the peak limits the hard ones.
        o.video_rc_min_rate = 0;
        o.video_rc_buffer_size = 224 * 1024 * 8;
        o.use_scan_offset = 1;
        o.audio_bit_rate = 224000;
        o.audio_sample_rate = 44100;
        o.mux_packet_size = 2324;
    } else if (type == "dvd") {
        OptVideoCodec(c, "mpeg2video");
        OptAudioCodec(c, "ac3");
        OptFormat(c, "dvd");
        OptFrameSize(c, pal ? "720x576" : "720x480");
        OptFrameRate(c, rate);
        o.gop_size = gop;
        o.video_bit_rate = 6000000;
        o.video_rc_max_rate = 9000000;
        o.video_rc_min_rate = 0;
        o.video_rc_buffer_size = 224 * 1024 * 8;
        o.audio_bit_rate = 448000;
        o.audio_sample_rate = 48000;
        o.mux_packet_size = 2048;
        // Video at its peak plus audio takes 9448000, which leaves 632000 of this rate.
        o.mux_rate = 10080000;
    } else if (type == "dv") {
        // Codecs, bit rates and group size stay as the options have them.
        OptFormat(c, "dv");
        OptFrameSize(c, pal ? "720x576" : "720x480");
        OptFrameRate(c, rate);
        o.audio_sample_rate = 48000;
        o.audio_channels = 2;
    } else {
        // Prints the argument as given, prefix included. An empty or null target gets here only
        // after a norm was found.
        c.log.Fatal("Unknown target: %s\n", target ? target : "");
    }
}

}  // namespace velmora
