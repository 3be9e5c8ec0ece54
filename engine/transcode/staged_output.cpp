#include "engine/transcode/staged_output.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStagedPrefix = ".velmora-partial-";

std::string FolderOf(const std::string& path)
{
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// The process that wrote a staged file, from its name; 0 when the name is not one of ours.
pid_t WriterOf(const std::string& name)
{
    const std::string prefix = kStagedPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const char* digits = name.c_str() + prefix.size();
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(digits, &end, 10);
    if (errno != 0 || end == digits || *end != '-' || pid <= 0 || pid > 0x7fffffff)
        return 0;
    return static_cast<pid_t>(pid);
}

bool ProcessHasEnded(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string LocalPathOf(const std::string& argument)
{
    if (argument == "-" || argument.rfind("pipe:", 0) == 0)
        return {};
    if (argument.rfind("file:", 0) == 0)
        return argument.substr(5);
    return argument;
}

std::string StagedPathFor(const std::string& finalPath, int serial)
{
    const fs::path path(finalPath);
    // The final name only helps a person to see whose file it is: cut, it keeps the hidden name
    // within the length a name may have whatever the final name's length.
    constexpr size_t kShownNameBytes = 128;
    const std::string own = kStagedPrefix + std::to_string(getpid()) + "-" + std::to_string(serial) + "-";
    const std::string shown = path.filename().string().substr(0, kShownNameBytes);
    const std::string staged = (path.parent_path() / (own + shown)).string();
    // Where the path would pass the system's limit the final name is left out of the hidden
    // one, which then holds no more than the writer's number: a long path that takes the final
    // name takes this one too (unless the final name is shorter still).
    if (staged.size() < PATH_MAX)
        return staged;
    return (path.parent_path() / own).string();
}

std::string ThroughSymbolicLinks(const std::string& path)
{
    fs::path at(path);
    std::error_code ec;
    // As the system follows them, at most 40 links deep (a loop stays where it is).
    for (int depth = 0; depth < 40 && fs::is_symlink(at, ec); ++depth) {
        const fs::path target = fs::read_symlink(at, ec);
        if (ec)
            break;
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return at.lexically_normal().string();
}

void RemoveAbandonedStagedFiles(const std::string& finalPath)
{
    const std::string folder = FolderOf(finalPath);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = readdir(dir)) {
        const pid_t writer = WriterOf(entry->d_name);
        if (writer == 0 || writer == getpid() || !ProcessHasEnded(writer))
            continue;
        // Only our own regular files: another user's file, a link or a folder of that name stays.
        struct stat info = {};
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == getuid())
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

int CreateStagedFile(const std::string& stagedPath)
{
    const int fd = open(stagedPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return AVERROR(errno);
    close(fd);
    return 0;
}

int CommitStagedFile(const std::string& stagedPath, const std::string& finalPath)
{
    // On the disk before it has the name: a crash right after the rename must not leave a file
    // whose blocks never arrived (some file systems report a full disk only here).
    const int fd = open(stagedPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return AVERROR(errno);
    const int synced = fsync(fd) == 0 ? 0 : AVERROR(errno);
    close(fd);
    if (synced < 0)
        return synced;
    if (std::rename(stagedPath.c_str(), finalPath.c_str()) != 0)
        return AVERROR(errno);
    return 0;
}

StagedWriteback::StagedWriteback(const std::string& stagedPath)
{
    const int fd = open(stagedPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    m_file.reset(fdopen(fd, "r"));
    if (!m_file)
        close(fd);
}

void StagedWriteback::Written(int64_t written)
{
    // Half a megabyte: at most one system call per progress report (every half second).
    constexpr int64_t kStep = 512 * 1024;
    if (!m_file || written - m_started < kStep)
        return;
    // Starts the write-out of the pages that are dirty and not yet on their way; never waits
    // for them.
    sync_file_range(fileno(m_file.get()), m_started, written - m_started, SYNC_FILE_RANGE_WRITE);
    m_started = written;
}

std::string StoppedOutputPath(const std::string& finalPath)
{
    const fs::path path(finalPath);
    fs::path stopped = path;
    stopped.replace_filename(path.stem().string() + " (stopped)" + path.extension().string());
    return stopped.string();
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first = {};
    struct stat second = {};
    if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    std::error_code errorA, errorB;
    const fs::path resolvedA = fs::weakly_canonical(a, errorA);
    const fs::path resolvedB = fs::weakly_canonical(b, errorB);
    return !errorA && !errorB && resolvedA == resolvedB;
}

}  // namespace velmora
