/*
 * Prepares and examines an output folder through Qt and stat, reporting results as small integer
 * codes. The functions share no state, so each call looks at the disk afresh, and only the
 * free-space check may stop to ask the user.
 */
#include "batch/output_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <sys/stat.h>

#include "base/path_text.h"
#include "base/debug_log.h"
#include "platform/prompts.h"

namespace velmora {

namespace {

bool IsSeparator(QChar c) { return IsPathSeparator(c.unicode()); }

}  // namespace

int CreateFolderPath(const QString& path)
{
    QString folder = path;
    // Stops at one character so that a bare root separator survives.
    while (folder.size() > 1 && IsSeparator(folder.back()))
        folder.chop(1);
    bool hasSeparator = false;
    for (QChar c : folder)
        hasSeparator = hasSeparator || IsSeparator(c);
    if (!hasSeparator)
        return 0;
    // Each separator ends one level; create the levels from the top down.
    for (int i = 1; i <= folder.size(); ++i) {
        // For "/a/b" the levels tried are "/a" and "/a/b"; starting at 1 means a leading separator
        // never yields an empty level.
        if (i < folder.size() && !IsSeparator(folder.at(i)))
            continue;
        const QString level = folder.left(i);
        if (!QFileInfo(level).isDir())
            QDir().mkdir(level);
    }
    // Results of the single mkdir calls are not looked at; this last test alone decides, so a
    // level that something else created meanwhile still counts.
    return QFileInfo(folder).isDir() ? 1 : 0;
}

int CheckFolder(const QString& path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a folder gives 2 and a dangling one 0. ENOTDIR
    // means that a parent in the path is not a folder.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    return S_ISDIR(st.st_mode) ? 2 : 1;
}

int FileSystemType(const QString& path)
{
    const QByteArray type = QStorageInfo(path).fileSystemType().toLower();
    if (type == "msdos" || type == "fat") {
        DebugLog(kLogInfo, "File System is FAT ");
        return 1;
    }
    if (type == "vfat" || type == "fat32") {
        DebugLog(kLogInfo, "File System is FAT32");
        return 2;
    }
    if (type == "ntfs" || type == "ntfs3") {
        DebugLog(kLogInfo, "File System is NTFS");
        return 3;
    }
    return 0;
}

int isEnoughFreeSpace(const QString& folder, int requiredMb, QWidget* parent)
{
    const QStorageInfo volume(folder);
    // Must come before the cast below, which would turn a negative count into a huge amount of
    // free space.
    if (!volume.isValid() || volume.bytesAvailable() < 0) {
        DebugLog(kLogWarn, "Return -1 , in isEnoughFreeSpace");
        return -1;
    }
    const quint64 freeMb = static_cast<quint64>(volume.bytesAvailable()) / 1024 / 1024;
    // Whole megabytes are compared strictly: with 500 required, 500.9 MB free counts as 500 and
    // still asks. A negative requirement passes first, before its cast to unsigned.
    if (requiredMb < 0 || freeMb > static_cast<quint64>(requiredMb)) {
        DebugLog(kLogInfo, "Return 1 , in isEnoughFreeSpace");
        return 1;
    }
    const auto answer = prompts().message(parent,
        QCoreApplication::translate("velmora::OutputFolder",
            "The output folder does not have enough free space %1Mb,\nDo you want to continue?")
            .arg(requiredMb),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        DebugLog(kLogInfo, "Return 1 , in isEnoughFreeSpace");
        return 1;
    }
    DebugLog(kLogWarn, "Return 0 , in isEnoughFreeSpace");
    return 0;
}

}  // namespace velmora
