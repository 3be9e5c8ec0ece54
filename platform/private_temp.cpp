#include "platform/private_temp.h"

#include <QDir>
#include <QFile>

#ifndef _WIN32
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora {

namespace {

#ifndef _WIN32
// True when path is a real directory (not a link) owned by this user and closed to everyone
// else; a folder of ours with looser rights is closed first.
bool isOwnPrivateFolder(const QByteArray& path)
{
    struct stat st;
    if (lstat(path.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    if ((st.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

QString makePrivateFolder()
{
    const QString base = QDir::tempPath();
    const QString usual = base + QStringLiteral("/velmora-%1").arg(getuid());
    const QByteArray usualPath = QFile::encodeName(usual);
    if (mkdir(usualPath.constData(), 0700) == 0 || errno == EEXIST) {
        if (isOwnPrivateFolder(usualPath))
            return usual;
    }
    // The usual name is not usable: a folder with a random name, made private by mkdtemp.
    QByteArray pattern = QFile::encodeName(base + QStringLiteral("/velmora-%1-XXXXXX").arg(getuid()));
    if (mkdtemp(pattern.data()) == nullptr)
        return QString();
    return QFile::decodeName(pattern);
}
#else
QString makePrivateFolder()
{
    // The per-user temporary folder of this platform is private already.
    const QString folder = QDir::tempPath() + QStringLiteral("/Velmora");
    return QDir().mkpath(folder) ? folder : QString();
}
#endif

}  // namespace

QString privateTempFolder()
{
    static QString folder;
    static QString madeUnder;
#ifndef _WIN32
    // Checked again on every call: the folder may have been removed (temporary folders are
    // cleaned) since it was made.
    if (!folder.isEmpty() && madeUnder == QDir::tempPath()
        && isOwnPrivateFolder(QFile::encodeName(folder)))
        return folder + QLatin1Char('/');
#endif
    madeUnder = QDir::tempPath();
    folder = makePrivateFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/');
}

QString privateTempFile(const QString& name)
{
    const QString folder = privateTempFolder();
    return folder.isEmpty() ? QString() : folder + name;
}

}  // namespace velmora
