#pragma once
// Whether two paths name one file on disk, whatever their spelling: a folder reached through a
// symbolic link, "..", a hard link, or a case-insensitive file system ("Clip.3gp" and
// "clip.3gp"). Paths that do not exist yet (outputs about to be written) are judged by their
// resolved folder and their name, so a run can tell before anything is written that two of its
// files would land in one output file.
#include <QString>

#include <functional>
#include <map>
#include <string>

namespace velmora {

class SameFileJudge {
public:
    // Tells whether names in a folder (resolved, existing) compare without regard to case.
    using CaseTest = std::function<bool(const QString& folder)>;

    // `caseInsensitive` defaults to FolderIgnoresCase.
    explicit SameFileJudge(CaseTest caseInsensitive = {});

    bool same(const QString& a, const QString& b);

    // What identifies a file, for comparing many names at once: two names are the same file when
    // both exist with one device and inode, or when they name one place (samePlace). `folder`
    // is the folder's device and inode when it exists, else its resolved path; names that differ
    // only in case meet under one `bucket`, so that the folder's file system is asked about case
    // only for them.
    struct FileKey {
        bool exists = false;
        unsigned long long device = 0, inode = 0;
        std::string folder;      // identity of the folder
        std::string folderPath;  // the resolved folder, to ask about case
        QString name;
        std::string bucket() const { return folder + '/' + name.toCaseFolded().toStdString(); }
    };
    FileKey key(const QString& path);
    bool samePlace(const FileKey& a, const FileKey& b);

private:
    // The resolved folder of a path: symbolic links and ".." followed as far as it exists.
    std::string resolvedFolder(const QString& path);
    bool ignoresCase(const std::string& folder);

    CaseTest caseTest_;
    std::map<std::string, bool> ignoresCase_;  // asked once per folder
};

// Whether the folder's file system finds a name written in one case under the other case too.
// Learnt by making a small hidden file in the folder and looking it up with its letters' case
// swapped; false when the folder takes no file.
bool FolderIgnoresCase(const QString& folder);

}  // namespace velmora
