#pragma once
// The name shown for a language code that a media file gives its streams ("spa" → "Spanish").
#include <QString>

namespace velmora {

// The language's name; the code itself when the library does not know it.
QString languageName(const QString& code);

}  // namespace velmora
