#pragma once
// One conversion's settings: one member per option of the option table, plus the lists that
// parsing fills. Each conversion has its own (conversion.h).
// Each member names the option that sets it; units are the engine's internal ones (bit/s, µs).
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/av_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

namespace velmora {

// One "-map file:stream" entry: which input stream feeds the next output stream.
struct StreamMap {
    int file_index = 0;
    int stream_index = 0;
};

// One "-map_meta_data outfile:infile" entry.
struct MetaDataMap {
    int out_file = 0;
    int in_file = 0;
};

// Largest number of input files and of output files one run takes.
constexpr int kMaxEngineFiles = 20;

// Pictures from one key picture to the next when "-g" is not given.
constexpr int kDefaultGopSize = 12;

struct EngineOptions {
    // ---- main options
    const AVInputFormat* file_iformat = nullptr;   // -f: forced input format (next -i only)
    const AVOutputFormat* file_oformat = nullptr;  // -f: forced output format (next output only)
    bool pgmyuv = false;                           // -f pgmyuv: raw PGM-in-YUV images through image2
    std::string image_format;                      // -img: image format name, empty = none
    int overwrite = 0;                             // -y
    int64_t recording_time = 0;                    // -t, µs; <= 0 = no limit
    int limit_filesize = 0;                        // -fs
    int64_t start_time = 0;                        // -ss, µs
    int64_t input_ts_offset = 0;                   // -itsoffset, µs
    std::string title;                             // -title
    int64_t rec_timestamp = 0;                     // -timestamp, seconds
    std::string author;                            // -author
    std::string copyright;                         // -copyright
    std::string comment;                           // -comment
    int verbose = 1;                               // -v
    int max_frames_data = INT_MAX;                 // -dframes

    // ---- video options
    int video_bit_rate = 200000;                  // -b, bit/s
    int max_frames_video = INT_MAX;               // -vframes
    AVRational frame_rate = {25, 1};              // -r
    int frame_width = 0;                          // -s, and set by opening an input
    int frame_height = 0;                         // -s, and set by opening an input
    float frame_aspect_ratio = 0;                 // -aspect, 0 = from the input
    double source_pixel_aspect = 0;               // width / height of a source pixel as shown
                                                  // (after the turn); 0 = unknown (square)
    int fix_aspect = 0;                           // -fixaspect
    int crop_top = 0;                             // -croptop
    int crop_bottom = 0;                          // -cropbottom
    int crop_left = 0;                            // -cropleft
    int crop_right = 0;                           // -cropright
    int pad_top = 0;                              // -padtop (also set by -s with -fixaspect)
    int pad_bottom = 0;                           // -padbottom
    int pad_left = 0;                             // -padleft
    int pad_right = 0;                            // -padright
    int pad_color[3] = {16, 128, 128};            // -padcolor, as Y, U, V
    int video_disable = 0;                        // -vn
    int video_bit_rate_tolerance = 4000000;       // -bt, bit/s
    int video_rc_max_rate = 0;                    // -maxrate, bit/s
    int video_rc_min_rate = 0;                    // -minrate, bit/s
    int video_rc_buffer_size = 0;                 // -bufsize, bits
    AVCodecID video_codec_id = AV_CODEC_ID_NONE;  // -vcodec, NONE = guess from the format
    std::string video_codec_name;                 // -vcodec: registry name of the chosen codec
                                                  //   ("libxvid" for "xvid"), empty = automatic
    int video_stream_copy = 0;                    // -vcodec copy
    int same_quality = 0;                         // -sameq
    int do_pass = 0;                              // -pass, 0 = single pass
    std::string pass_logfilename;                 // -passlogfile, empty = default prefix

    // ---- advanced video options
    AVPixelFormat frame_pix_fmt = AV_PIX_FMT_NONE;  // -pix_fmt, NONE = automatic
    int gop_size = kDefaultGopSize;                 // -g
    int intra_only = 0;                             // -intra
    float video_qscale = 0;                         // -qscale, 0 = rate control
    int video_qmin = 2;                             // -qmin
    int video_qmax = 31;                            // -qmax
    int video_lmin = 2 * 118;                       // -lmin, lambda scale
    int video_lmax = 31 * 118;                      // -lmax, lambda scale
    int video_mb_lmin = 2 * 118;                    // -mblmin, lambda scale
    int video_mb_lmax = 31 * 118;                   // -mblmax, lambda scale
    int video_qdiff = 3;                            // -qdiff
    float video_qblur = 0.5f;                       // -qblur
    float video_qsquish = 0;                        // -qsquish
    float video_qcomp = 0.5f;                       // -qcomp
    float video_rc_initial_cplx = 0;                // -rc_init_cplx
    float video_b_qfactor = 1.25f;                  // -b_qfactor
    float video_i_qfactor = -0.8f;                  // -i_qfactor
    float video_b_qoffset = 1.25f;                  // -b_qoffset
    float video_i_qoffset = 0;                      // -i_qoffset
    int video_intra_quant_bias = 999999;            // -ibias, 999999 = not set
    int video_inter_quant_bias = 999999;            // -pbias, 999999 = not set
    std::string video_rc_eq = "tex^qComp";          // -rc_eq
    std::string video_rc_override_string;           // -rc_override, "start,end,q/..."
    int me_method = 5;                              // -me: 1 zero .. 6 x1, 5 = epzs
    int dct_algo = 0;                               // -dct_algo
    int idct_algo = 0;                              // -idct_algo
    int me_threshold = 0;                           // -me_threshold
    int mb_threshold = 0;                           // -mb_threshold
    int error_resilience = 2;                       // -er
    int error_concealment = 3;                      // -ec
    int b_frames = 0;                               // -bf
    int mb_decision = 0;                            // -mbd (-hq sets 1)
    int mb_cmp = 0;                                 // -mbcmp
    int ildct_cmp = 8;                              // -ildctcmp
    int sub_cmp = 0;                                // -subcmp
    int cmp = 0;                                    // -cmp
    int pre_cmp = 0;                                // -precmp
    int pre_me = 0;                                 // -preme
    int luma_elim_threshold = 0;                    // -lelim
    int chroma_elim_threshold = 0;                  // -celim
    float lumi_mask = 0;                            // -lumi_mask
    float dark_mask = 0;                            // -dark_mask
    float scplx_mask = 0;                           // -scplx_mask
    float tcplx_mask = 0;                           // -tcplx_mask
    float p_mask = 0;                               // -p_mask
    int use_4mv = 0;                                // -4mv
    int use_obmc = 0;                               // -obmc
    int use_loop = 0;                               // -lf
    int use_part = 0;                               // -part
    int workaround_bugs = 1;                        // -bug
    int strict = 0;                                 // -strict
    int do_deinterlace = 0;                         // -deinterlace
    std::string burn_subtitles;                     // -burnsubs: "I:s:N" or a subtitle file
    int do_interlace_dct = 0;                       // -ildct
    int do_interlace_me = 0;                        // -ilme
    int do_psnr = 0;                                // -psnr
    int do_vstats = 0;                              // -vstats
    int use_aic = 0;                                // -aic
    int use_aiv = 0;                                // -aiv
    int use_umv = 0;                                // -umv
    int use_ss = 0;                                 // -ssm
    int use_alt_scan = 0;                           // -alt
    int use_qprd = 0;                               // -qprd
    int use_cbprd = 0;                              // -cbp
    int use_trell = 0;                              // -trell
    int use_mv0 = 0;                                // -mv0
    int use_naq = 0;                                // -naq
    int closed_gop = 0;                             // -cgop
    int strict_gop = 0;                             // -sgop
    int no_output = 0;                              // -noout
    int use_scan_offset = 0;                        // -scan_offset
    int use_qpel = 0;                               // -qpel
    std::vector<uint16_t> intra_matrix;             // -intra_matrix: 64 coefficients, empty = none
    std::vector<uint16_t> inter_matrix;             // -inter_matrix: 64 coefficients, empty = none
    int top_field_first = -1;                       // -top, -1 = automatic
    int noise_reduction = 0;                        // -nr
    int qns = 0;                                    // -qns
    int sc_threshold = 0;                           // -sc_threshold
    int me_range = 0;                               // -me_range
    int intra_dc_precision = 8;                     // -dc
    int coder = 0;                                  // -coder
    int context = 0;                                // -context
    int predictor = 0;                              // -pred
    int video_profile = -99;                        // -vprofile, -99 = not set
    int video_level = -99;                          // -vlevel, -99 = not set
    int nsse_weight = 8;                            // -nssew
    int subpel_quality = 8;                         // -subq
    int lowres = 0;                                 // -lowres
    unsigned video_codec_tag = 0;                   // -vtag
    int frame_skip_threshold = 0;                   // -skip_threshold
    int frame_skip_factor = 0;                      // -skip_factor
    int frame_skip_exp = 0;                         // -skip_exp
    int frame_skip_cmp = 13;                        // -skip_cmp

    // ---- audio options
    int max_frames_audio = INT_MAX;               // -aframes
    int audio_bit_rate = 64000;                   // -ab, bit/s
    int audio_sample_rate = 44100;                // -ar, Hz
    int audio_channels = 1;                       // -ac
    int audio_disable = 0;                        // -an
    AVCodecID audio_codec_id = AV_CODEC_ID_NONE;  // -acodec, NONE = guess from the format
    std::string audio_codec_name;                 // -acodec: registry name of the chosen codec
                                                  //   ("libopencore_amrnb" for "amr_nb")
    int audio_stream_copy = 0;                    // -acodec copy
    int audio_volume = 100;                       // -vol, percent
    bool loudness = false;                        // -loudness: sound set to a loudness for a phone
    double loudness_target = -16;                 // ... in LUFS
    unsigned audio_codec_tag = 0;                 // -atag

    // ---- capture options
    std::string video_device;             // -vd
    int video_channel = 0;                // -vc
    std::string video_standard = "ntsc";  // -tvstd
    std::string audio_device;             // -ad
    std::string grab_device;              // -gd

    // ---- advanced options
    int debug = 0;               // -debug
    int debug_mv = 0;            // -vismv
    int do_benchmark = 0;        // -benchmark
    int do_pkt_dump = 0;         // -dump
    int do_hex_dump = 0;         // -hex
    int bitexact = 0;            // -bitexact
    int rate_emu = 0;            // -re
    int loop_input = 0;          // -loop
    int thread_count = 1;        // -threads
    int video_sync_method = 1;   // -vsync
    int audio_sync_method = 0;   // -async
    int copy_ts = 0;             // -copyts
    int opt_shortest = 0;        // -shortest
    int packet_size = 0;         // -ps (RTP payload size)
    int error_rate = 0;          // -error
    int mux_rate = 0;            // -muxrate
    int mux_packet_size = 0;     // -packetsize
    float mux_max_delay = 0.7f;  // -muxdelay, seconds
    float mux_preload = 0.5f;    // -muxpreload, seconds
    int audio_bit_rate_tag = 0;  // -muxab, bit/s, 0 = the -ab value
    int video_bit_rate_tag = 0;  // -muxvb, bit/s, 0 = the -b value

    // ---- lists filled by parsing
    std::vector<StreamMap> stream_maps;       // -map
    std::vector<MetaDataMap> meta_data_maps;  // -map_meta_data

    // ---- what parsing opened and the run counts
    std::vector<InputFilePtr> input_files;    // opened by -i / -grab, in option order
    std::vector<int64_t> input_time_offsets;  // per input file, µs (the -itsoffset value)
    std::vector<OutputFilePtr> output_files;  // created by the non-option arguments
    bool using_stdin = false;                 // an input reads standard input
    int64_t video_bytes = 0;                  // bytes produced by video encoding or copying
    int64_t audio_bytes = 0;                  // bytes produced by audio encoding or copying
    int64_t header_bytes = 0;                 // bytes of the encoders' global headers
};

// Whether a picture of that size fits the library's picture buffers (every size below its limit
// of (width + 128) × (height + 128) < INT_MAX / 8 does; no size, 0, is left to the caller).
bool FitsPictureLimits(int64_t width, int64_t height);

// The encoded picture: the frame with its pad bands. False, with the sizes untouched, when the
// sum is larger than a picture can be.
bool PaddedPictureSize(const EngineOptions& options, int* width, int* height);

}  // namespace velmora
