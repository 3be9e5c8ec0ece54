#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace velmora {

namespace {

// Owned here, for the life of the application; a later call takes them out first.
QTranslator& ownTranslator()
{
    static QTranslator translator;
    return translator;
}

QTranslator& qtTranslator()
{
    static QTranslator translator;
    return translator;
}

}  // namespace

bool installTranslations(const QLocale& locale)
{
    QCoreApplication::removeTranslator(&ownTranslator());
    QCoreApplication::removeTranslator(&qtTranslator());
    // The file names follow the locale's UI languages: velmora3gp_es_MX, then velmora3gp_es.
    if (qtTranslator().load(
            locale, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator());
    if (!ownTranslator().load(locale, QStringLiteral("velmora3gp"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        return false;
    QCoreApplication::installTranslator(&ownTranslator());
    return true;
}

}  // namespace velmora
