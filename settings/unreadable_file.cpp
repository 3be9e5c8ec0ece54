/*
 * Decides whether a file is plausible as a settings file and, if not, renames it so that its
 * contents are kept. SetAsideIfUnreadable must run before anything reads or writes the path, and
 * its non-empty result is what SetAsideMessage takes as keptAs.
 */
#include "settings/unreadable_file.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/debug_log.h"

namespace velmora {

bool LooksLikeSettingsFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    if (info.size() > kLargestSettingsFile)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;  // not ours to judge: it is read (as nothing) and left alone
    const QByteArray bytes = file.readAll();
    // Text saved as UTF-16 is refused here too, since its plain letters carry zero bytes.
    if (bytes.contains('\0'))
        return false;
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray text = line.trimmed();
        // Position above 1 asks for a name between the brackets: "[a]" passes, "[]" does not. An
        // empty file has no such line and is refused.
        if (text.startsWith('[') && text.indexOf(']') > 1)
            return true;
    }
    return false;
}

QString SetAsideIfUnreadable(const QString& path)
{
    if (LooksLikeSettingsFile(path))
        return QString();
    const QString stem = path + QStringLiteral(".unreadable-") + QDate::currentDate().toString(Qt::ISODate);
    QString target = stem;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, target)) {
        DebugLog(kLogWarn, "Could not move the unreadable %s aside", qUtf8Printable(path));
        return QString();
    }
    DebugLog(kLogWarn, "%s could not be read; kept as %s", qUtf8Printable(path), qUtf8Printable(target));
    return target;
}

QString SetAsideMessage(const QString& original, const QString& keptAs, const QString& whatApplies)
{
    // One arg call with three values fills them in a single pass, so a "%2" inside a path is left
    // as it is.
    return QCoreApplication::translate(
        "velmora::UnreadableFile", "%1 could not be read as a settings file. It was kept as %2, and %3.")
        .arg(QDir::toNativeSeparators(original), QDir::toNativeSeparators(keptAs), whatApplies);
}

}  // namespace velmora
