/*
 * Decides whether two paths lead to one file by reducing each to a key and comparing the keys. The
 * key holds the file's own device and inode, if it exists, and its folder's identity plus name.
 * Matching inodes settle it at once; otherwise the places are compared, and the case test runs
 * only for names that differ in case alone. Its answers stay cached for the judge's lifetime.
 */
#include "batch/output_identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace velmora {

namespace fs = std::filesystem;

namespace {

fs::path fsPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

QString swappedCase(const QString& name)
{
    QString swapped = name;
    for (QChar& c : swapped)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    return swapped;
}

}  // namespace

SameFileJudge::SameFileJudge(CaseTest caseInsensitive)
    : caseTest_(caseInsensitive ? std::move(caseInsensitive) : CaseTest(&FolderIgnoresCase))
{}

std::string SameFileJudge::resolvedFolder(const QString& path)
{
    std::error_code error;
    // Made absolute first, because a bare "clip.3gp" has an empty parent path.
    const fs::path absolute = fs::absolute(fsPath(path), error);
    const fs::path folder = weakly_canonical(absolute.parent_path(), error);
    // The fallback removes ".." by text alone, without following links.
    return error ? absolute.parent_path().lexically_normal().string() : folder.string();
}

bool SameFileJudge::ignoresCase(const std::string& folder)
{
    const auto known = ignoresCase_.find(folder);
    if (known != ignoresCase_.end())
        return known->second;
    const bool answer = caseTest_(QFile::decodeName(folder.c_str()));
    ignoresCase_[folder] = answer;
    return answer;
}

SameFileJudge::FileKey SameFileJudge::key(const QString& path)
{
    FileKey key;
    struct stat file = {};
    // stat follows symbolic links, so a link carries its target's inode.
    if (stat(QFile::encodeName(path).constData(), &file) == 0) {
        key.exists = true;
        key.device = file.st_dev;
        key.inode = file.st_ino;
    }
    // One folder mounted in two places is one folder.
    key.folderPath = resolvedFolder(path);
    struct stat place = {};
    key.folder = stat(key.folderPath.c_str(), &place) == 0
        ? std::to_string(place.st_dev) + ":" + std::to_string(place.st_ino)
        : key.folderPath;
    key.name = QFileInfo(path).fileName();
    return key;
}

bool SameFileJudge::samePlace(const FileKey& a, const FileKey& b)
{
    if (a.folder != b.folder)
        return false;
    if (a.name == b.name)
        return true;
    // The name comparison comes first to spare the folder a probe. Either folderPath would do, as
    // both have the same identity here.
    return a.name.compare(b.name, Qt::CaseInsensitive) == 0 && ignoresCase(a.folderPath);
}

bool SameFileJudge::same(const QString& a, const QString& b)
{
    const FileKey first = key(a);
    const FileKey second = key(b);
    // Both there: the file system says (hard links, links, any spelling).
    if (first.exists && second.exists && first.device == second.device && first.inode == second.inode)
        return true;
    return samePlace(first, second);
}

bool FolderIgnoresCase(const QString& folder)
{
    // The fixed letters ensure that the swapped name differs, whatever replaces the X's.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".velmora-case-XXXXXX")));
    if (!probe.open())
        return false;
    const QFileInfo info(probe.fileName());
    const QString swapped = info.dir().filePath(swappedCase(info.fileName()));
    std::error_code error;
    // The probe must still exist here; its destructor removes the file on return. A swapped name
    // that is not found gives false.
    return fs::equivalent(fsPath(probe.fileName()), fsPath(swapped), error) && !error;
}

}  // namespace velmora
