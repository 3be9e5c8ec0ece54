/*
 * Maps option names to what they store or run, and walks a command line with that map. A row
 * carries either a pointer to the options member to fill or a handler to call, and its flags say
 * which. ParseOptions goes through the arguments from left to right, takes a value where the row
 * asks for one and hands both to ApplyOption; text that is no option opens an output file. Each
 * argument takes effect before the next is read, so the position of an option relative to the file
 * names matters. The table is built on first use, and a row with an empty name marks its end.
 */
#include "engine/options/option_table.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/c_locale_numbers.h"
#include "engine/conversion.h"
#include "engine/options/engine_printers.h"
#include "engine/engine_run.h"
#include "engine/options/option_handlers.h"

namespace velmora {

namespace {

// Marks a row that takes a value: ParseOptions then uses up the next argument, whatever it looks
// like. Without it the value handed on is null.
constexpr int A = kOptHasArg;
// ApplyOption writes 1 into the row's int member, so these rows go without the value flag and can
// turn a setting on but not off.
constexpr int BOOL = kOptBool;
// A grouping mark, as are the video, audio and grab flags below: ApplyOption and ParseOptions do
// not test it, so it changes nothing about how a row is parsed or stored.
constexpr int EXP = kOptExpert;
// The text is stored unchanged in the row's string member, so the row also needs the value flag; a
// null value must not reach it.
constexpr int STR = kOptString;
constexpr int VID = kOptVideo;
constexpr int AUD = kOptAudio;
constexpr int GRAB = kOptGrab;
// Stores the leading integer of the value in the int member, with no range check. Options that
// need one go through a handler instead, as "qmin" does with OptQmin.
constexpr int INT = kOptInt;
// Like the integer flag but for float members; "muxdelay" and "muxpreload" are the rows that use
// it.
constexpr int FLT = kOptFloat;

// Handler rows take a function; storing rows take the member of the options they store into.
OptionSpec H(const char* name, int flags, OptionHandler handler, const char* help, const char* argname = "")
{
    // The braces fill the fields by position: handler, int member, float member, string member,
    // then the help texts. A change to the order of fields in OptionSpec has to be matched here,
    // in the three V forms and in the closing row. The flags passed here must hold none of the
    // four type flags, or ApplyOption would use a null member pointer in place of the handler.
    OptionSpec row{name, flags, handler, nullptr, nullptr, nullptr, help, argname};
    return row;
}

// The type of the member pointer selects the overload, the flags select the branch in ApplyOption,
// and the two have to agree. This form serves both switches and integers, so the row needs the
// bool or the int flag; without either, ApplyOption would call a null handler.
OptionSpec V(const char* name, int flags, int EngineOptions::*member, const char* help, const char* argname = "")
{
    OptionSpec row{name, flags, nullptr, member, nullptr, nullptr, help, argname};
    return row;
}

// For float members, together with the float flag. With the int flag the compiler would still
// accept the row, but ApplyOption would go through the null int member pointer.
OptionSpec V(const char* name, int flags, float EngineOptions::*member, const char* help, const char* argname = "")
{
    OptionSpec row{name, flags, nullptr, nullptr, member, nullptr, help, argname};
    return row;
}

// For text members. The options keep a std::string, so the value is copied and does not depend on
// the argument array afterwards.
OptionSpec V(
    const char* name, int flags, std::string EngineOptions::*member, const char* help, const char* argname = "")
{
    OptionSpec row{name, flags, nullptr, nullptr, nullptr, member, help, argname};
    return row;
}

// The integer setters: a handler per row, storing the leading decimal integer.
#define VELMORA_INT_SETTER(member) [](Conversion& c, const char* v) { c.options.member = ParseLeadingInt(v); }
// The member's name is written into the body, so the lambda captures nothing and fits the handler
// slot. The stored number is not checked against a range.
#define VELMORA_FLOAT_SETTER(member) [](Conversion& c, const char* v) { c.options.member = ParseLeadingFloat(v); }
// Rates go through SetKilo, so "-b 1200" stores 1200000 and a product too large for an int stops
// at INT_MAX. "b", "bt", "maxrate", "minrate", "ab" and the two muxer rates use it.
#define VELMORA_KILO_SETTER(member) [](Conversion& c, const char* v) { SetKilo(c.options.member, v); }

// For lookup, row order matters only if two rows had the same name, when the first would win; the
// row with the empty name has to stay last, since the walks stop there. Some rows share a member:
// "hq" writes 1 into mb_decision and "mbd" writes the number given, so the later one on the
// command line counts. "bufsize" turns kilobytes into bits, 224 giving 1835008, and multiplies as
// a double so that a large value does not overflow an int before SaturatedInt sees it. "vhook"
// uses up its argument and stores nothing.
std::vector<OptionSpec> BuildTable()
{
    // One row per option, kept on one line each so that the table reads as a table.
    // clang-format off
    return {
        // ---- main options
        H("L", 0, OptShowLicense, "show license"),
        H("h", 0, OptShowHelp, "show help"),
        H("version", 0, OptShowVersion, "show version"),
        H("formats", 0, OptShowFormats, "show available formats, codecs, protocols, ..."),
        H("f", A, OptFormat, "force format", "fmt"),
        H("img", A, OptImageFormat, "force image format", "img_fmt"),
        H("i", A, OptInputFile, "input file name", "filename"),
        V("y", BOOL, &EngineOptions::overwrite, "overwrite output files"),
        H("t", A, [](Conversion& c, const char* v) { SetTime(c.options.recording_time, v); }, "set the recording time", "duration"),
        V("fs", A | INT, &EngineOptions::limit_filesize, "set the limit file size", "limit_size"),
        H("ss", A, [](Conversion& c, const char* v) { SetTime(c.options.start_time, v); }, "set the start time offset", "time_off"),
        H("itsoffset", A, [](Conversion& c, const char* v) { SetTime(c.options.input_ts_offset, v); }, "set the input ts offset", "time_off"),
        V("title", A | STR, &EngineOptions::title, "set the title", "string"),
        H("timestamp", A, OptTimestamp, "set the timestamp", "time"),
        V("author", A | STR, &EngineOptions::author, "set the author", "string"),
        V("copyright", A | STR, &EngineOptions::copyright, "set the copyright", "string"),
        V("comment", A | STR, &EngineOptions::comment, "set the comment", "string"),
        H("v", A, OptVerbosity, "control amount of logging", "verbose"),
        H("target", A, OptTarget,
          "specify target file type (\"vcd\", \"svcd\", \"dvd\", \"dv\", \"pal-vcd\", \"ntsc-svcd\", ...)", "type"),
        V("dframes", A | INT, &EngineOptions::max_frames_data, "set the number of data frames to record", "number"),
        V("hq", BOOL, &EngineOptions::mb_decision, "activate high quality settings"),

        // ---- video options
        H("b", A | VID, VELMORA_KILO_SETTER(video_bit_rate), "set video bitrate (in kbit/s)", "bitrate"),
        V("vframes", A | VID | INT, &EngineOptions::max_frames_video, "set the number of video frames to record", "number"),
        H("r", A | VID, OptFrameRate, "set frame rate (Hz value, fraction or abbreviation)", "rate"),
        H("s", A | VID, OptFrameSize, "set frame size (WxH or abbreviation)", "size"),
        H("aspect", A | VID, OptAspect, "set aspect ratio (4:3, 16:9 or 1.3333, 1.7777)", "aspect"),
        V("fixaspect", BOOL | VID, &EngineOptions::fix_aspect, "fix aspect ratio"),
        H("croptop", A | VID, OptCropTop, "set top crop band size (in pixels)", "size"),
        H("cropbottom", A | VID, OptCropBottom, "set bottom crop band size (in pixels)", "size"),
        H("cropleft", A | VID, OptCropLeft, "set left crop band size (in pixels)", "size"),
        H("cropright", A | VID, OptCropRight, "set right crop band size (in pixels)", "size"),
        H("padtop", A | VID, OptPadTop, "set top pad band size (in pixels)", "size"),
        H("padbottom", A | VID, OptPadBottom, "set bottom pad band size (in pixels)", "size"),
        H("padleft", A | VID, OptPadLeft, "set left pad band size (in pixels)", "size"),
        H("padright", A | VID, OptPadRight, "set right pad band size (in pixels)", "size"),
        H("padcolor", A | VID, OptPadColor, "set color of pad bands (Hex 000000 thru FFFFFF)", "color"),
        V("vn", BOOL | VID, &EngineOptions::video_disable, "disable video"),
        H("bt", A | VID, VELMORA_KILO_SETTER(video_bit_rate_tolerance), "set video bitrate tolerance (in kbit/s)", "tolerance"),
        H("maxrate", A | VID, VELMORA_KILO_SETTER(video_rc_max_rate), "set max video bitrate (in kbit/s)", "bitrate"),
        H("minrate", A | VID, VELMORA_KILO_SETTER(video_rc_min_rate), "set min video bitrate (in kbit/s)", "bitrate"),
        H("bufsize", A | VID,
          [](Conversion& c, const char* v) { c.options.video_rc_buffer_size = SaturatedInt(ParseLeadingInt(v) * 8192.0); },
          "set rate control buffer size (in kByte)", "size"),
        H("vcodec", A | VID, OptVideoCodec, "force video codec ('copy' to copy stream)", "codec"),
        V("sameq", BOOL | VID, &EngineOptions::same_quality, "use same video quality as source (implies VBR)"),
        H("pass", A | VID, OptPass, "select the pass number (1 or 2)", "n"),
        V("passlogfile", A | STR | VID, &EngineOptions::pass_logfilename, "select two pass log file name", "file"),

        // ---- advanced video options
        H("pix_fmt", A | EXP | VID, OptPixelFormat, "set pixel format", "format"),
        H("g", A | EXP | VID, VELMORA_INT_SETTER(gop_size), "set the group of pictures size", "gop_size"),
        V("intra", BOOL | EXP | VID, &EngineOptions::intra_only, "use only intra frames"),
        H("qscale", A | EXP | VID, OptQscale, "use fixed video quantiser scale (VBR)", "q"),
        H("qmin", A | EXP | VID, OptQmin, "min video quantiser scale (VBR)", "q"),
        H("qmax", A | EXP | VID, OptQmax, "max video quantiser scale (VBR)", "q"),
        H("lmin", A | EXP | VID, [](Conversion& c, const char* v) { SetLambda(c.options.video_lmin, v); },
          "min video lagrange factor (VBR)", "lambda"),
        H("lmax", A | EXP | VID, [](Conversion& c, const char* v) { SetLambda(c.options.video_lmax, v); },
          "max video lagrange factor (VBR)", "lambda"),
        H("mblmin", A | EXP | VID, OptMbLmin, "min macroblock quantiser scale (VBR)", "q"),
        H("mblmax", A | EXP | VID, OptMbLmax, "max macroblock quantiser scale (VBR)", "q"),
        H("qdiff", A | EXP | VID, OptQdiff, "max difference between the quantiser scale (VBR)", "q"),
        H("qblur", A | EXP | VID, VELMORA_FLOAT_SETTER(video_qblur), "video quantiser scale blur (VBR)", "blur"),
        H("qsquish", A | EXP | VID, OptQsquish,
          "how to keep quantiser between qmin and qmax (0 = clip, 1 = use differentiable function)", "squish"),
        H("qcomp", A | EXP | VID, VELMORA_FLOAT_SETTER(video_qcomp), "video quantiser scale compression (VBR)", "compression"),
        H("rc_init_cplx", A | EXP | VID, VELMORA_FLOAT_SETTER(video_rc_initial_cplx),
          "initial complexity for single pass encoding", "complexity"),
        H("b_qfactor", A | EXP | VID, VELMORA_FLOAT_SETTER(video_b_qfactor), "quantiser factor between P and B frames", "factor"),
        H("i_qfactor", A | EXP | VID, VELMORA_FLOAT_SETTER(video_i_qfactor), "quantiser factor between P and I frames", "factor"),
        H("b_qoffset", A | EXP | VID, VELMORA_FLOAT_SETTER(video_b_qoffset), "quantiser offset between P and B frames", "offset"),
        H("i_qoffset", A | EXP | VID, VELMORA_FLOAT_SETTER(video_i_qoffset), "quantiser offset between P and I frames", "offset"),
        H("ibias", A | EXP | VID, VELMORA_INT_SETTER(video_intra_quant_bias), "intra quantiser bias", "bias"),
        H("pbias", A | EXP | VID, VELMORA_INT_SETTER(video_inter_quant_bias), "inter quantiser bias", "bias"),
        H("rc_eq", A | EXP | VID, [](Conversion& c, const char* v) { c.options.video_rc_eq = v; }, "set rate control equation", "equation"),
        H("rc_override", A | EXP | VID, [](Conversion& c, const char* v) { c.options.video_rc_override_string = v; },
          "rate control override for specific intervals", "override"),
        H("me", A | EXP | VID, OptMotionEstimation, "set motion estimation method", "method"),
        H("dct_algo", A | EXP | VID, VELMORA_INT_SETTER(dct_algo), "set DCT algorithm", "algo"),
        H("idct_algo", A | EXP | VID, VELMORA_INT_SETTER(idct_algo), "set IDCT algorithm", "algo"),
        H("me_threshold", A | EXP | VID, VELMORA_INT_SETTER(me_threshold), "motion estimation threshold", "threshold"),
        H("mb_threshold", A | EXP | VID, VELMORA_INT_SETTER(mb_threshold), "macroblock threshold", "threshold"),
        H("er", A | EXP | VID, VELMORA_INT_SETTER(error_resilience), "set error resilience", "n"),
        H("ec", A | EXP | VID, VELMORA_INT_SETTER(error_concealment), "set error concealment", "bit_mask"),
        H("bf", A | EXP | VID, OptBFrames, "use 'frames' B frames", "frames"),
        H("mbd", A | EXP | VID, VELMORA_INT_SETTER(mb_decision), "macroblock decision", "mode"),
        H("mbcmp", A | EXP | VID, VELMORA_INT_SETTER(mb_cmp), "macroblock compare function", "cmp function"),
        H("ildctcmp", A | EXP | VID, VELMORA_INT_SETTER(ildct_cmp), "interlaced DCT compare function", "cmp function"),
        H("subcmp", A | EXP | VID, VELMORA_INT_SETTER(sub_cmp), "sub-pel compare function", "cmp function"),
        H("cmp", A | EXP | VID, VELMORA_INT_SETTER(cmp), "full-pel compare function", "cmp function"),
        H("precmp", A | EXP | VID, VELMORA_INT_SETTER(pre_cmp), "pre motion estimation compare function", "cmp function"),
        H("preme", A | EXP | VID, VELMORA_INT_SETTER(pre_me), "pre motion estimation", "mode"),
        H("lelim", A | EXP | VID, OptLelim,
          "single coefficient elimination threshold for luminance (negative values also consider DC coefficient)", "elim"),
        H("celim", A | EXP | VID, OptCelim,
          "single coefficient elimination threshold for chrominance (negative values also consider DC coefficient)", "elim"),
        H("lumi_mask", A | EXP | VID, VELMORA_FLOAT_SETTER(lumi_mask), "luminance masking", "factor"),
        H("dark_mask", A | EXP | VID, VELMORA_FLOAT_SETTER(dark_mask), "darkness masking", "factor"),
        H("scplx_mask", A | EXP | VID, VELMORA_FLOAT_SETTER(scplx_mask), "spatial complexity masking", "factor"),
        H("tcplx_mask", A | EXP | VID, VELMORA_FLOAT_SETTER(tcplx_mask), "temporal complexity masking", "factor"),
        H("p_mask", A | EXP | VID, VELMORA_FLOAT_SETTER(p_mask), "inter masking", "factor"),
        V("4mv", BOOL | EXP | VID, &EngineOptions::use_4mv, "use four motion vectors per macroblock (MPEG-4)"),
        V("obmc", BOOL | EXP | VID, &EngineOptions::use_obmc, "use overlapped block motion compensation (H.263+)"),
        V("lf", BOOL | EXP | VID, &EngineOptions::use_loop, "use loop filter (H.263+)"),
        V("part", BOOL | EXP | VID, &EngineOptions::use_part, "use data partitioning (MPEG-4)"),
        H("bug", A | EXP | VID, VELMORA_INT_SETTER(workaround_bugs), "work around encoder bugs that are not detected automatically", "param"),
        H("strict", A | EXP | VID, VELMORA_INT_SETTER(strict), "how strictly to follow the standards", "strictness"),
        V("deinterlace", BOOL | EXP | VID, &EngineOptions::do_deinterlace, "deinterlace pictures"),
        V("burnsubs", A | STR | VID, &EngineOptions::burn_subtitles, "draw subtitles into the pictures (input:s:number or a subtitle file)", "source"),
        V("ildct", BOOL | EXP | VID, &EngineOptions::do_interlace_dct, "use interlaced DCT"),
        V("ilme", BOOL | EXP | VID, &EngineOptions::do_interlace_me, "use interlaced motion estimation"),
        V("psnr", BOOL | EXP | VID, &EngineOptions::do_psnr, "calculate PSNR of compressed frames"),
        V("vstats", BOOL | EXP | VID, &EngineOptions::do_vstats, "dump video coding statistics to file"),
        H("vhook", A | EXP | VID, [](Conversion&, const char*) {}, "insert video processing module (accepted and ignored)", "module"),
        V("aic", BOOL | EXP | VID, &EngineOptions::use_aic, "enable advanced intra coding (H.263+)"),
        V("aiv", BOOL | EXP | VID, &EngineOptions::use_aiv, "enable alternative inter VLC (H.263+)"),
        V("umv", BOOL | EXP | VID, &EngineOptions::use_umv, "enable unlimited motion vectors (H.263+)"),
        V("ssm", BOOL | EXP | VID, &EngineOptions::use_ss, "enable slice structured mode (H.263+)"),
        V("alt", BOOL | EXP | VID, &EngineOptions::use_alt_scan, "enable alternate scan table (MPEG-2/MPEG-4)"),
        V("qprd", BOOL | EXP | VID, &EngineOptions::use_qprd, "use rate distortion optimisation for quantiser selection"),
        V("cbp", BOOL | EXP | VID, &EngineOptions::use_cbprd, "use rate distortion optimisation for coded block pattern"),
        V("trell", BOOL | EXP | VID, &EngineOptions::use_trell, "enable trellis quantisation"),
        V("mv0", BOOL | EXP | VID, &EngineOptions::use_mv0, "also try each macroblock with a zero motion vector (needs mbd > 0)"),
        V("naq", BOOL | EXP | VID, &EngineOptions::use_naq, "normalise adaptive quantisation"),
        V("cgop", BOOL | EXP | VID, &EngineOptions::closed_gop, "closed group of pictures"),
        V("sgop", BOOL | EXP | VID, &EngineOptions::strict_gop, "strict group of pictures"),
        V("noout", BOOL | EXP | VID, &EngineOptions::no_output, "skip bitstream encoding"),
        V("scan_offset", BOOL | EXP | VID, &EngineOptions::use_scan_offset, "enable SVCD scan offset placeholder"),
        V("qpel", BOOL | EXP | VID, &EngineOptions::use_qpel, "enable quarter-pel motion compensation"),
        H("intra_matrix", A | EXP | VID, OptIntraMatrix, "specify intra matrix coeffs", "matrix"),
        H("inter_matrix", A | EXP | VID, OptInterMatrix, "specify inter matrix coeffs", "matrix"),
        H("top", A | EXP | VID, VELMORA_INT_SETTER(top_field_first), "top field first: 1, bottom field first: 0, automatic: -1", "field"),
        H("nr", A | EXP | VID, VELMORA_INT_SETTER(noise_reduction), "noise reduction", "strength"),
        H("qns", A | EXP | VID, VELMORA_INT_SETTER(qns), "quantisation noise shaping", "level"),
        H("sc_threshold", A | EXP | VID, VELMORA_INT_SETTER(sc_threshold), "scene change threshold", "threshold"),
        H("me_range", A | EXP | VID, VELMORA_INT_SETTER(me_range), "limit the motion vector range", "range"),
        V("dc", A | INT | EXP | VID, &EngineOptions::intra_dc_precision, "intra DC precision", "precision"),
        V("coder", A | INT | EXP | VID, &EngineOptions::coder, "coder type", "type"),
        V("context", A | INT | EXP | VID, &EngineOptions::context, "context model", "model"),
        V("pred", A | INT | EXP | VID, &EngineOptions::predictor, "prediction method", "method"),
        V("vprofile", A | INT | EXP | VID, &EngineOptions::video_profile, "video profile", "profile"),
        V("vlevel", A | INT | EXP | VID, &EngineOptions::video_level, "video level", "level"),
        V("nssew", A | INT | EXP | VID, &EngineOptions::nsse_weight, "noise-sensitive SSE weight", "weight"),
        V("subq", A | INT | EXP | VID, &EngineOptions::subpel_quality, "sub-pel motion estimation quality", "quality"),
        V("lowres", A | INT | EXP | VID, &EngineOptions::lowres, "decode at 1 = 1/2, 2 = 1/4 resolution", "factor"),
        H("vtag", A | EXP | VID, [](Conversion& c, const char* v) { SetTag(c.options.video_codec_tag, v); }, "force video tag/fourcc", "fourcc/tag"),
        V("skip_threshold", A | INT | EXP | VID, &EngineOptions::frame_skip_threshold, "frame skip threshold", "threshold"),
        V("skip_factor", A | INT | EXP | VID, &EngineOptions::frame_skip_factor, "frame skip factor", "factor"),
        V("skip_exp", A | INT | EXP | VID, &EngineOptions::frame_skip_exp, "frame skip exponent", "exponent"),
        V("skip_cmp", A | INT | EXP | VID, &EngineOptions::frame_skip_cmp, "frame skip compare function", "cmp function"),

        // ---- audio options
        V("aframes", A | INT | AUD, &EngineOptions::max_frames_audio, "set the number of audio frames to record", "number"),
        H("ab", A | AUD, VELMORA_KILO_SETTER(audio_bit_rate), "set audio bitrate (in kbit/s)", "bitrate"),
        H("ar", A | AUD, VELMORA_INT_SETTER(audio_sample_rate), "set audio sampling rate (in Hz)", "rate"),
        H("ac", A | AUD, VELMORA_INT_SETTER(audio_channels), "set number of audio channels", "channels"),
        V("an", BOOL | AUD, &EngineOptions::audio_disable, "disable audio"),
        H("acodec", A | AUD, OptAudioCodec, "force audio codec ('copy' to copy stream)", "codec"),
        V("vol", A | INT | AUD, &EngineOptions::audio_volume, "change audio volume (100=normal)", "volume"),
        H("loudness", A | AUD, OptLoudness, "measure the sound and set it to this loudness for a phone (LUFS)", "lufs"),

        // ---- advanced audio options
        H("atag", A | EXP | AUD, [](Conversion& c, const char* v) { SetTag(c.options.audio_codec_tag, v); }, "force audio tag/fourcc", "fourcc/tag"),

        // ---- capture options
        H("vd", A | VID | GRAB, [](Conversion& c, const char* v) { c.options.video_device = v; }, "set video grab device", "device"),
        H("vc", A | VID | GRAB, [](Conversion& c, const char* v) { c.options.video_channel = static_cast<int>(ParseAnyBaseInt(v)); },
          "set video grab channel (DV1394 only)", "channel"),
        H("tvstd", A | VID | GRAB, [](Conversion& c, const char* v) { c.options.video_standard = v; },
          "set television standard (NTSC, PAL (SECAM))", "standard"),
        H("ad", A | AUD | GRAB, [](Conversion& c, const char* v) { c.options.audio_device = v; }, "set audio device", "device"),
        H("grab", A | VID | GRAB, OptGrab, "request grabbing using", "format"),
        H("gd", A | VID | GRAB, [](Conversion& c, const char* v) { c.options.grab_device = v; }, "set grab device", "device"),

        // ---- advanced options
        H("map", A | EXP, OptStreamMap, "set input stream mapping", "file:stream"),
        H("map_meta_data", A | EXP, OptMetaDataMap, "set meta data information of outfile from infile", "outfile:infile"),
        H("debug", A | EXP, VELMORA_INT_SETTER(debug), "print specific debug info", "flags"),
        H("vismv", A | EXP, VELMORA_INT_SETTER(debug_mv), "visualize motion vectors", "flags"),
        V("benchmark", BOOL | EXP, &EngineOptions::do_benchmark, "add timings for benchmarking"),
        V("dump", BOOL | EXP, &EngineOptions::do_pkt_dump, "dump each input packet"),
        V("hex", BOOL | EXP, &EngineOptions::do_hex_dump, "when dumping packets, also dump the payload"),
        H("bitexact", EXP, OptBitexact, "only use bit exact algorithms (for codec testing)"),
        V("re", BOOL | EXP, &EngineOptions::rate_emu, "read input at native frame rate"),
        V("loop", BOOL | EXP, &EngineOptions::loop_input, "loop the input (images only)"),
        H("threads", A | EXP, VELMORA_INT_SETTER(thread_count), "thread count", "count"),
        V("vsync", A | INT | EXP, &EngineOptions::video_sync_method, "video sync method", "method"),
        V("async", A | INT | EXP, &EngineOptions::audio_sync_method, "audio sync method", "samples"),
        V("copyts", BOOL | EXP, &EngineOptions::copy_ts, "copy timestamps"),
        V("shortest", BOOL | EXP, &EngineOptions::opt_shortest, "finish encoding within shortest input"),
        H("ps", A | EXP, VELMORA_INT_SETTER(packet_size), "set packet size in bits", "size"),
        H("error", A | EXP, VELMORA_INT_SETTER(error_rate), "error rate", "rate"),
        V("muxrate", A | INT | EXP, &EngineOptions::mux_rate, "set mux rate", "rate"),
        V("packetsize", A | INT | EXP, &EngineOptions::mux_packet_size, "set packet size", "size"),
        V("muxdelay", A | FLT | EXP, &EngineOptions::mux_max_delay, "set the maximum demux-decode delay", "seconds"),
        V("muxpreload", A | FLT | EXP, &EngineOptions::mux_preload, "set the initial demux-decode delay", "seconds"),
        H("muxab", A | EXP, VELMORA_KILO_SETTER(audio_bit_rate_tag), "set audio bitrate in muxer (in kbit/s)", "bitrate"),
        H("muxvb", A | EXP, VELMORA_KILO_SETTER(video_bit_rate_tag), "set video bitrate in muxer (in kbit/s)", "bitrate"),

        OptionSpec{"", 0, nullptr, nullptr, nullptr, nullptr, "", ""},
    };
    // clang-format on
}

#undef VELMORA_INT_SETTER
#undef VELMORA_FLOAT_SETTER
#undef VELMORA_KILO_SETTER

const std::vector<OptionSpec>& Table()
{
    // Built on the first call and kept until the program ends; C++ makes this initialisation run
    // once even when threads race. The vector is const and never grows, so row pointers handed out
    // by EngineOptionTable and FindOption stay valid.
    static const std::vector<OptionSpec> table = BuildTable();
    return table;
}

}  // namespace

// Callers can walk from here to the row with the empty name without knowing the size.
const OptionSpec* EngineOptionTable() { return Table().data(); }
// Counts the closing empty row as well, so the number of real options is one less.
int EngineOptionTableSize() { return static_cast<int>(Table().size()); }

// Takes the name without its dash and compares it exactly, case included, so "vcod" does not find
// "vcodec". Returns null when nothing matches.
const OptionSpec* FindOption(const char* name)
{
    // The empty name is tested before the comparison, so looking up an empty name gives null and
    // not the closing row.
    for (const OptionSpec* row = EngineOptionTable(); row->name[0] != '\0'; ++row) {
        if (std::strcmp(row->name, name) == 0)
            return row;
    }
    return nullptr;
}

// Carries out one row for one value. `value` has to be non-null for rows with the value flag;
// switches ignore it, and handlers of rows without an argument get null from ParseOptions. The row
// may come from another table laid out the same way, as nothing here looks at the name.
void ApplyOption(Conversion& c, const OptionSpec& row, const char* value)
{
    EngineOptions& o = c.options;
    // The type flags are tested in a fixed order and the first hit wins, so a row should carry
    // just one of them. The handler comes last, for rows with none. "-fs 5000" has the int flag
    // and writes 5000 to limit_filesize, while "-b 500" has no type flag and runs its handler,
    // which stores 500000.
    if (row.flags & kOptString)
        o.*row.string_member = value;
    else if (row.flags & kOptBool)
        o.*row.int_member = 1;
    else if (row.flags & kOptInt)
        o.*row.int_member = ParseLeadingInt(value);
    else if (row.flags & kOptFloat)
        o.*row.float_member = ParseLeadingFloat(value);
    else
        row.handler(c, value);
}

// Entry for code that has a name and a value at hand but no argument list. A missing value is not
// caught here as it is in ParseOptions, so the caller has to pass one for rows that need it.
bool ApplyOptionByName(Conversion& c, const char* name, const char* value)
{
    const OptionSpec* row = FindOption(name);
    // False means only that the name is unknown. A value that a handler refuses is reported
    // through the log or Fatal, and the result is still true if the call comes back.
    if (row == nullptr)
        return false;
    ApplyOption(c, *row, value);
    return true;
}

// Takes the table as an argument and walks it itself, so another array of rows works as long as a
// row with an empty name closes it. For "-vn -i a.avi b.mp3": "-vn" stores 1 in video_disable,
// "-i" uses up "a.avi" and opens it, and "b.mp3", having no dash, goes to OpenOutputFile.
void ParseOptions(Conversion& c, int argc, const char* const argv[], const OptionSpec* table)
{
    // Used only in the two error messages. The tests run in this order so that argv[0] is not read
    // when argc is 0 and not dereferenced when it is null.
    const char* program = (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0') ? argv[0] : kEngineName;
    int i = 1;
    while (i < argc) {
        const char* argument = argv[i++];
        // A lone "-" fails the second test and is passed on as an output name, as is text without
        // a dash.
        if (argument[0] == '-' && argument[1] != '\0') {
            const OptionSpec* row = table;
            // `argument + 1` skips one dash only: "--y" is looked up as "-y", which the built-in
            // table does not have.
            while (row->name[0] != '\0' && std::strcmp(row->name, argument + 1) != 0)
                ++row;
            if (row->name[0] == '\0') {
                c.log.Log(nullptr, kLogError, "%s: unrecognized option '%s'\n", program, argument);
                // Parsing ends here for good: what came before has already been stored or opened
                // and stays so, and the remaining arguments are not looked at.
                return;
            }
            const char* value = nullptr;
            if (row->flags & kOptHasArg) {
                // The option was the last argument, so reading argv[i] would go past argc.
                if (i >= argc) {
                    c.log.Log(nullptr, kLogError, "%s: missing argument for option '%s'\n", program, argument);
                    return;
                }
                // The value is taken even when it begins with a dash, which lets negative numbers
                // through: in "-itsoffset -5" the "-5" is the offset and not an option.
                value = argv[i++];
            }
            // Acts before the next argument is read. OptFrameSize, for one, fits the picture to
            // the frame size as it stands now, so "-croptop 16 -s 640x480" and the reverse order
            // can give different results.
            ApplyOption(c, *row, value);
        } else {
            // The output is opened in the middle of parsing, with only the options to its left
            // applied. Several outputs may follow one another.
            OpenOutputFile(c, argument);
        }
    }
}

}  // namespace velmora
