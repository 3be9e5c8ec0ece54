/*
 * Replays the first pass's text log as if each picture had been coded at the coarsest quantiser
 * the encoder may use, and compares that total with the bits the rate grants for as many pictures.
 * The codec name check tells which encoders this estimate applies to. Nothing is kept between
 * calls.
 */
#include "engine/transcode/pass_statistics.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace velmora {
namespace {

// The rate control plans to within one percent; below this share of the bits it never fails.
constexpr double kPlanningMargin = 0.85;

}  // namespace

bool UsesMpegRateControl(const AVCodec* codec)
{
    if (codec == nullptr)
        return false;
    static const char* const kNames[] = {"h263", "h263p", "mpeg4", "mpeg1video", "mpeg2video", "msmpeg4v2", "msmpeg4",
        "wmv1", "wmv2", "flv", "rv10", "rv20", "h261", "mjpeg", "amv", "speedhq"};
    for (const char* name : kNames)
        if (std::strcmp(codec->name, name) == 0)
            return true;
    return false;
}

bool SecondPassReachesRate(const char* statistics, const AVCodecContext* enc)
{
    if (statistics == nullptr || enc == nullptr || enc->bit_rate <= 0)
        return true;
    // With no frame rate set, the inverse time base stands in: 1/25 gives 25 pictures a second.
    const AVRational rate = enc->framerate.num > 0 ? enc->framerate : av_inv_q(enc->time_base);
    if (rate.num <= 0 || rate.den <= 0)
        return true;
    const double qmin = std::max(1, enc->qmin) * static_cast<double>(FF_QP2LAMBDA);
    const double qmax = std::max(enc->qmin, enc->qmax) * static_cast<double>(FF_QP2LAMBDA);
    // Key pictures are planned finer than the others by the key-picture factor.
    const double keyFactor = enc->i_quant_factor != 0 ? std::fabs(enc->i_quant_factor) : 1.0;
    const double keyQ = std::clamp(qmax * keyFactor + enc->i_quant_offset * FF_QP2LAMBDA, qmin, qmax);

    double fewestBits = 0;
    long frames = 0;
    // Records end at ';'. One that lacks any of the eight fields adds neither bits nor a picture,
    // so both sides of the comparison cover the same pictures.
    for (const char* p = statistics; *p != '\0';) {
        int in = 0, out = 0, type = 0, q = 0, itex = 0, ptex = 0, mv = 0, misc = 0;
        if (std::sscanf(p, " in:%d out:%d type:%d q:%d itex:%d ptex:%d mv:%d misc:%d", &in, &out, &type, &q, &itex,
                &ptex, &mv, &misc) == 8) {
            // Texture bits shrink in proportion to the quantiser; motion and headers stay.
            const double planned = type == AV_PICTURE_TYPE_I ? keyQ : qmax;
            // With q 1829 and a planned 3658, 4000 texture bits become 2000; 300 bits of motion
            // and headers are added whole.
            fewestBits += mv + misc + (static_cast<double>(itex) + ptex + 1) * std::max(q, 1) / planned;
            ++frames;
        }
        const char* next = std::strchr(p, ';');
        if (next == nullptr)
            break;
        p = next + 1;
    }
    if (frames == 0)
        return true;
    // 1,000,000 bit/s over 250 pictures at 25/1 gives 10,000,000 bits, so up to 8,500,000 pass.
    const double available = static_cast<double>(enc->bit_rate) * frames * rate.den / rate.num;
    return fewestBits <= available * kPlanningMargin;
}

}  // namespace velmora
