#pragma once
// The program's texts in the user's language: our own translation (built into the program) and
// Qt's, for the standard buttons and dialogs.
#include <QLocale>

namespace velmora {

// Installs the translations for `locale` in the running application, replacing any installed
// earlier. English, or a language without a translation, leaves the source texts. Returns
// whether our own translation was found. Call it before the first window is built: windows
// take their texts once, when they are made.
bool installTranslations(const QLocale& locale);

}  // namespace velmora
