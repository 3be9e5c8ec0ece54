#include "settings/language_name.h"

#include <QLocale>

namespace velmora {

QString languageName(const QString& code)
{
    // The name alone: a locale's own name for itself carries a country ("American English").
    const QLocale::Language language = QLocale::codeToLanguage(code);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return code;
    const QString name = QLocale::languageToString(language);
    return name.isEmpty() ? code : name;
}

}  // namespace velmora
