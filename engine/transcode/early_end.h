#pragma once
// Where a limit ends the pictures before the source does ("-vframes", "-fs"), the sound ends
// with them, however far the reading ran ahead of the pictures. Decoder frame threads hold back
// as many pictures as they have threads while the sound beside them is read, so the sound of a
// run on many cores would otherwise end a good part of a second after its last picture, and
// the pictures still in the decoders would be added after the size limit was reached. So while
// such a limit may still end the pictures, a sound stream is encoded no further than the
// pictures of its file have got (the rest waits in its queue); once the limit is reached, the
// end of the last picture is where its sound ends. The same frames reach the encoders on one
// thread or many, so the file is the same.
#include <cstdint>

#include "engine/transcode/transcode_state.h"

namespace velmora {

// Whether a limit of the options can end the pictures before their source ends.
bool PicturesMayEndEarly(const EngineOptions& o);

// Whether `ost` is a stream whose end, when a limit comes first, ends the sound of its file
// with it: encoded video.
bool EndsTheSoundWithIt(const OutputStreamState& ost);

// Whether `ost` is encoded sound with its queue (what waits for the pictures).
bool EncodesSound(const OutputStreamState& ost);

// Whether `video` takes no more pictures: its frame limit, or the run's size limit, is reached.
bool PictureLimitReached(const TranscodeRun& run, const OutputStreamState& video);

// How far the sound stream `sound` may be encoded, in its samples: INT64_MAX for no bound.
// `settled` says the bound is the end (what lies beyond is dropped), not a wait for the pictures.
struct SoundBound {
    int64_t samples = INT64_MAX;
    bool settled = false;
};
SoundBound SoundBoundOf(const TranscodeRun& run, const OutputStreamState& sound);

// Whether the sound stream `sound` has its end settled by the pictures and has not been read
// up to it yet (what its encoder and queue hold included).
bool SoundShortOfPictures(const TranscodeRun& run, const OutputStreamState& sound);

// After pictures of `video` were emitted: the sound of its file that waited for them goes on.
void ReleaseWaitingSound(TranscodeRun& run, const OutputStreamState& video);

}  // namespace velmora
