/*
 * Prints the engine's help, version, licence and format texts, and lets an option end the run
 * after showing one of them. Help rows come from the option table, filtered into groups by their
 * flag bits. The format listing is gathered at run time from the FFmpeg registries, so it reflects
 * the libraries actually loaded. For containers and codecs, readers and writers are first merged
 * into maps keyed by name, then printed as one row per name. Capture devices have to be registered
 * before the registries are walked, or their formats would not be listed.
 */
#include "engine/options/engine_printers.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "base/version.h"
#include "engine/options/capture_devices.h"
#include "engine/report/engine_diagnostics.h"
#include "engine/options/option_handlers.h"

namespace velmora {

// The extern declarations in the header give these two external linkage; a const at namespace
// scope would otherwise be local to this file.
const char* const kEngineName = "velmora-engine";
const char* const kEngineVersion = kVelmoraVersion;

void PrintBanner()
{
    // avcodec_version() packs major, minor and micro into one integer (major << 16 | minor << 8 |
    // micro), so 1.2.3 would show as build 66051.
    std::fprintf(stderr, "%s version %s, build %u\n", kEngineName, kEngineVersion, avcodec_version());
    std::fprintf(stderr, "  configuration: %s\n", avcodec_configuration());
#if defined(__GNUC__) && !defined(__clang__)
    // Clang defines __GNUC__ too, hence the second test above. The date and time are those of
    // compiling this source file, not of linking the program.
    std::fprintf(stderr, "  built on %s %s, gcc: %s\n", __DATE__, __TIME__, __VERSION__);
#else
    std::fprintf(stderr, "  built on %s %s, using a non-gcc compiler\n", __DATE__, __TIME__);
#endif
}

// The table must end with a row whose name is empty, as that alone stops the loop. Bits outside
// the mask are ignored: with value kOptVideo, a row flagged kOptVideo | kOptHasArg is listed,
// while kOptVideo | kOptExpert is rejected when the mask holds kOptExpert.
void PrintOptionGroup(const OptionSpec* table, const char* heading, int mask, int value)
{
    bool first = true;
    for (const OptionSpec* row = table; row->name[0] != '\0'; ++row) {
        if ((row->flags & mask) != value)
            continue;
        // The heading waits for the first matching row, so a group without rows prints nothing at
        // all.
        if (first) {
            std::printf("%s", heading);
            first = false;
        }
        std::string text = row->name;
        // A row with kOptHasArg needs a non-null argname, because it is appended as a C string.
        if (row->flags & kOptHasArg) {
            text += ' ';
            text += row->argname;
        }
        // The column pads to 17 characters but does not cut, so this limit is what bounds an
        // entry; text of 18 to 63 characters pushes the help text to the right.
        if (text.size() > 63)
            text.resize(63);
        std::printf("-%-17s  %s\n", text.c_str(), row->help);
    }
}

void PrintHelp()
{
    PrintBanner();
    std::fprintf(stderr,
        "usage: %s [[infile options] -i infile]... {[outfile options] outfile}...\n"
        "Converts one media file into another (3GP and 3G2 for mobile phones) "
        "with the FFmpeg libraries.\n"
        "\n",
        kEngineName);
    const OptionSpec* table = EngineOptionTable();
    PrintOptionGroup(table, "Main options:\n", kOptExpert | kOptVideo | kOptAudio, 0);
    // With kOptGrab in the mask, capture rows stay out of the video and audio groups and are left
    // to the grab group, which tests that bit alone.
    PrintOptionGroup(table, "\nVideo options:\n", kOptExpert | kOptVideo | kOptAudio | kOptGrab, kOptVideo);
    PrintOptionGroup(
        table, "\nAdvanced Video options:\n", kOptExpert | kOptVideo | kOptAudio | kOptGrab, kOptVideo | kOptExpert);
    PrintOptionGroup(table, "\nAudio options:\n", kOptExpert | kOptVideo | kOptAudio | kOptGrab, kOptAudio);
    PrintOptionGroup(
        table, "\nAdvanced Audio options:\n", kOptExpert | kOptVideo | kOptAudio | kOptGrab, kOptAudio | kOptExpert);
    PrintOptionGroup(table, "\nAudio/Video grab options:\n", kOptGrab, kOptGrab);
    PrintOptionGroup(table, "\nAdvanced options:\n", kOptExpert | kOptVideo | kOptAudio | kOptGrab, kOptExpert);
}

void PrintVersion()
{
    std::fprintf(stderr, "%s version %s\n", kEngineName, kEngineVersion);
    std::fprintf(stderr, "libavcodec   %u\n", avcodec_version());
    std::fprintf(stderr, "libavformat  %u\n", avformat_version());
}

void PrintLicense()
{
    PrintBanner();
    // The text holds three %s, matched by the three name arguments at the end; both have to change
    // together.
    std::fprintf(stderr,
        "%s is free software; you can redistribute it and/or modify\n"
        "it under the terms of the GNU General Public License as published by\n"
        "the Free Software Foundation; either version 2 of the License, or\n"
        "(at your option) any later version.\n"
        "\n"
        "%s is distributed in the hope that it will be useful,\n"
        "but WITHOUT ANY WARRANTY; without even the implied warranty of\n"
        "MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the\n"
        "GNU General Public License for more details.\n"
        "\n"
        "You should have received a copy of the GNU General Public License\n"
        "along with %s; if not, write to the Free Software\n"
        "Foundation, Inc., 51 Franklin Street, Fifth Floor, Boston, MA 02110-1301 USA\n",
        kEngineName, kEngineName, kEngineName);
}

namespace {

struct FormatEntry {
    bool readable = false;
    bool writable = false;
    std::string longName;
};

// One row of the codec list: the decoder and encoder registered under the same name share it.
struct CodecEntry {
    bool decoder = false;
    bool encoder = false;
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    int capabilities = 0;
};

// Container names in name order; a reader registered under several names ("mov,mp4,3gp,...")
// counts for each of them.
std::map<std::string, FormatEntry> ContainerFormats()
{
    std::map<std::string, FormatEntry> formats;
    void* iterator = nullptr;
    while (const AVInputFormat* reader = av_demuxer_iterate(&iterator)) {
        std::string names = reader->name;
        size_t start = 0;
        // For "mov,mp4" the first pass takes "mov" and moves start to 4; the second finds no
        // comma, takes the rest and leaves. A start equal to the size is still valid for substr
        // and yields an empty name.
        while (start <= names.size()) {
            const size_t comma = names.find(',', start);
            const std::string name =
                names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            FormatEntry& entry = formats[name];
            entry.readable = true;
            // A reader's description only fills a gap, so the first reader seen for a name wins; a
            // writer's description replaces it below.
            if (entry.longName.empty() && reader->long_name != nullptr)
                entry.longName = reader->long_name;
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    // Each registry walk has to begin from a null iterator; the value left by the reader walk
    // means nothing to the writer walk.
    iterator = nullptr;
    while (const AVOutputFormat* writer = av_muxer_iterate(&iterator)) {
        FormatEntry& entry = formats[writer->name];
        entry.writable = true;
        if (writer->long_name != nullptr)
            entry.longName = writer->long_name;
    }
    return formats;
}

// Adds to the row instead of replacing it: the decoder and encoder marks and the capability bits
// accumulate over calls, whereas the type is that of the last codec added.
void AddCodec(std::map<std::string, CodecEntry>& codecs, const std::string& name, const AVCodec* codec)
{
    CodecEntry& entry = codecs[name];
    if (av_codec_is_encoder(codec))
        entry.encoder = true;
    if (av_codec_is_decoder(codec))
        entry.decoder = true;
    entry.type = codec->type;
    entry.capabilities |= codec->capabilities;
}

}  // namespace

void PrintFormats()
{
    // The result is not needed: when libavdevice cannot be loaded, the listing goes on without the
    // device formats.
    RegisterCaptureDevices();
    std::fputs("File formats:\n", stderr);
    for (const auto& [name, entry] : ContainerFormats()) {
        // Drops names that sort at or before "000", the empty name included; "3gp" stays because
        // '3' sorts after '0'.
        if (name <= "000")
            continue;
        std::fprintf(stderr, " %s%s %-15s %s\n", entry.readable ? "D" : " ", entry.writable ? "E" : " ", name.c_str(),
            entry.longName.c_str());
    }
    std::fputs("\n", stderr);

    std::fputs("Image formats (filename extensions, if any, follow):\n", stderr);
    void* iterator = nullptr;
    while (const AVInputFormat* reader = av_demuxer_iterate(&iterator)) {
        const std::string readerName = reader->name;
        const size_t suffix = readerName.rfind("_pipe");
        // Only names that end in "_pipe" count as image readers. In "png_pipe" the suffix is found
        // at 3, and 3 + 5 equals the length 8, so "png" is listed.
        if (suffix == std::string::npos || suffix + 5 != readerName.size())
            continue;
        const std::string name = readerName.substr(0, suffix);
        // The E mark depends on an encoder registered under exactly the shortened name.
        const bool writable = avcodec_find_encoder_by_name(name.c_str()) != nullptr;
        std::fprintf(stderr, " %s%s %-6s %s\n", "D", writable ? "E" : " ", name.c_str(),
            reader->extensions != nullptr ? reader->extensions : "");
    }
    std::fputs("\n", stderr);

    std::fputs("Codecs:\n", stderr);
    std::map<std::string, CodecEntry> codecs;
    iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator))
        AddCodec(codecs, codec->name, codec);
    // The names the codec options accept besides the registry's own.
    if (const AVCodec* xvid = avcodec_find_encoder_by_name("mpeg4"))
        AddCodec(codecs, "xvid", xvid);
    // Encoder and decoder are looked up separately since a library build may have just one of
    // them; both go into the same "amr_nb" row, which then shows D, E or both.
    if (const AVCodec* amrEncoder = avcodec_find_encoder(AV_CODEC_ID_AMR_NB))
        AddCodec(codecs, "amr_nb", amrEncoder);
    if (const AVCodec* amrDecoder = avcodec_find_decoder(AV_CODEC_ID_AMR_NB))
        AddCodec(codecs, "amr_nb", amrDecoder);
    for (const auto& [name, entry] : codecs) {
        // Types other than video and audio, such as subtitles, get a blank so that the columns
        // stay aligned.
        const char* type = entry.type == AVMEDIA_TYPE_VIDEO ? "V" : entry.type == AVMEDIA_TYPE_AUDIO ? "A" : " ";
        std::fprintf(stderr, " %s%s%s%s%s%s %s\n", entry.decoder ? "D" : " ", entry.encoder ? "E" : " ", type,
            (entry.capabilities & AV_CODEC_CAP_DRAW_HORIZ_BAND) ? "S" : " ",
            (entry.capabilities & AV_CODEC_CAP_DR1) ? "D" : " ",
            (entry.capabilities & AV_CODEC_CAP_TRUNCATED) ? "T" : " ", name.c_str());
    }
    std::fputs("\n", stderr);

    std::fputs("Supported file protocols:\n", stderr);
    std::fputs("Frame size, frame rate abbreviations:\n"
               " ntsc pal qntsc qpal sntsc spal film ntsc-film sqcif qcif cif 4cif\n",
        stderr);
    std::fputs("Motion estimation methods:\n", stderr);
    // The bound must match the size of kMotionEstimationNames. Index i stands for method i + 1, so
    // index 4 is method 5, the initial me_method in EngineOptions; the default mark has to move if
    // that value changes.
    for (int i = 0; i < 6; ++i) {
        std::fprintf(stderr, " %s", kMotionEstimationNames[i]);
        if (i == 0)
            std::fputs("(fastest)", stderr);
        else if (i == 1)
            std::fputs("(slowest)", stderr);
        else if (i == 4)
            std::fputs("(default)", stderr);
    }
    std::fputs("\n\n", stderr);
    std::fputs("Note: encoder and decoder names do not always match. A codec listed with only\n"
               "D or only E may still be handled both ways under another name: the h263\n"
               "decoder, for one, reads what the h263 and h263p encoders write.\n",
        stderr);
}

// Like the three handlers below, it reads neither argument and prints first, because EngineFatal
// ends the engine call.
void OptShowHelp(Conversion&, const char*)
{
    PrintHelp();
    EngineFatal();
}

void OptShowVersion(Conversion&, const char*)
{
    PrintVersion();
    EngineFatal();
}

void OptShowLicense(Conversion&, const char*)
{
    PrintLicense();
    EngineFatal();
}

void OptShowFormats(Conversion&, const char*)
{
    PrintFormats();
    EngineFatal();
}

}  // namespace velmora
