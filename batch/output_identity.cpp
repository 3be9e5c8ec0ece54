#include "batch/output_identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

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
    const fs::path absolute = fs::absolute(fsPath(path), error);
    const fs::path folder = weakly_canonical(absolute.parent_path(), error);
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

bool SameFileJudge::same(const QString& a, const QString& b)
{
    std::error_code error;
    // Both there: the file system says (hard links, links, any spelling).
    if (fs::equivalent(fsPath(a), fsPath(b), error) && !error)
        return true;

    const std::string folderA = resolvedFolder(a);
    const std::string folderB = resolvedFolder(b);
    bool sameFolder = folderA == folderB;
    if (!sameFolder) {
        // One folder mounted in two places.
        sameFolder = fs::equivalent(folderA, folderB, error) && !error;
        if (!sameFolder)
            return false;
    }
    const QString nameA = QFileInfo(a).fileName();
    const QString nameB = QFileInfo(b).fileName();
    if (nameA == nameB)
        return true;
    return nameA.compare(nameB, Qt::CaseInsensitive) == 0 && ignoresCase(folderA);
}

bool FolderIgnoresCase(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".velmora-case-XXXXXX")));
    if (!probe.open())
        return false;
    const QFileInfo info(probe.fileName());
    const QString swapped = info.dir().filePath(swappedCase(info.fileName()));
    std::error_code error;
    return fs::equivalent(fsPath(probe.fileName()), fsPath(swapped), error) && !error;
}

}  // namespace velmora
