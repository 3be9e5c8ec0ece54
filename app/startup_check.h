#pragma once
// Start-up check of the codec library: the text that tells the user which encoders the
// output settings offer but this installation lacks, and where to get them.
#include <QString>

namespace velmora {

// Empty when every encoder is there.
QString missingEncoderMessage();

}  // namespace velmora
