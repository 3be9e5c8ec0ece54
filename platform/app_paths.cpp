/*
 * Works out the asset and data folders afresh on each call, as strings ending in a slash so that a
 * file name can be appended directly. The only state kept between calls is the data folder
 * override.
 */
#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace velmora {

namespace {
QString g_dataOverride;

QString withSeparator(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
}  // namespace

QString assetFolderFor(const QString& exeFolder)
{
    const QDir installed(exeFolder + QStringLiteral("/../share/velmora3gp"));
    // The check comes first because canonicalPath() is empty for a folder that does not exist.
    if (installed.exists())
        return withSeparator(installed.canonicalPath());
    return withSeparator(exeFolder);
}

QString programFolder() { return assetFolderFor(QCoreApplication::applicationDirPath()); }

QString dataFolder()
{
    QString folder = g_dataOverride;
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        if (folder.isEmpty())
            folder = QDir::homePath() + QStringLiteral("/.config/Velmora3GP");
    }
    // Runs for an override too, and changes nothing when the folder is already there.
    QDir().mkpath(folder);
    return withSeparator(folder);
}

void setDataFolder(const QString& folder) { g_dataOverride = folder; }

QString programFile(const QString& name) { return programFolder() + name; }

QString dataFile(const QString& name) { return dataFolder() + name; }

}  // namespace velmora
