#include "base/private_temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <set>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora {

#ifndef _WIN32

namespace {

std::string SystemTempFolder()
{
    const char* fromEnvironment = std::getenv("TMPDIR");
    std::string folder = (fromEnvironment != nullptr && fromEnvironment[0] == '/') ? fromEnvironment : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The folder must be a real directory (not a link), ours, and closed to everybody else.
bool IsPrivateFolder(const std::string& folder)
{
    struct stat info = {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return false;
    if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}

// "<system temp>/velmora-<uid>", shared by this user's processes; a folder with a random name
// instead when the usual name is taken by a link, a file or somebody else's folder.
std::string UserFolder(const std::string& base)
{
    // A folder made under another name earlier in this process is reused while it stays ours.
    static std::string fallback;
    static std::string fallbackBase;
    const std::string usual = base + "/velmora-" + std::to_string(getuid());
    if ((mkdir(usual.c_str(), 0700) == 0 || errno == EEXIST) && IsPrivateFolder(usual))
        return usual;
    if (!fallback.empty() && fallbackBase == base && IsPrivateFolder(fallback))
        return fallback;
    std::string pattern = usual + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    fallback = pattern;
    fallbackBase = base;
    return fallback;
}

bool IsProcessFolderName(const std::string& name)
{
    return !name.empty() && name.size() < 12 && name.find_first_not_of("0123456789") == std::string::npos;
}

// Folders left behind by processes that ended without clearing up (a crash, a kill).
void RemoveFoldersOfEndedProcesses(const std::string& userFolder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(userFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (!IsProcessFolderName(name))
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid > 0 && pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), error);
    }
}

// The process folders this process made, removed when it ends normally.
class ProcessFolders {
public:
    ~ProcessFolders()
    {
        if (m_owner != getpid())
            return;  // a forked child leaves its parent's folders alone
        std::error_code error;
        for (const std::string& folder : m_folders)
            std::filesystem::remove_all(folder, error);
    }

    void Remember(const std::string& folder) { m_folders.insert(folder); }

private:
    pid_t m_owner = getpid();
    std::set<std::string> m_folders;
};

}  // namespace

std::string PrivateTempFolder()
{
    static ProcessFolders made;
    const std::string userFolder = UserFolder(SystemTempFolder());
    if (userFolder.empty())
        return {};
    // Each running process gets a folder of its own, so two converters running at once never
    // read each other's source script or overwrite each other's first-pass statistics.
    const std::string folder = userFolder + "/" + std::to_string(getpid());
    const bool madeNow = mkdir(folder.c_str(), 0700) == 0;
    if (!madeNow && (errno != EEXIST || !IsPrivateFolder(folder)))
        return {};
    if (madeNow)
        RemoveFoldersOfEndedProcesses(userFolder);
    made.Remember(folder);
    return folder + "/";
}

bool WritePrivateFile(const std::string& path, const std::string& content)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

#else

std::string PrivateTempFolder()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        return {};
    folder /= "velmora";
    std::filesystem::create_directories(folder, error);
    if (error || std::filesystem::is_symlink(folder))
        return {};
    return folder.string() + "\\";
}

bool WritePrivateFile(const std::string& path, const std::string& content)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    return static_cast<bool>(file);
}

#endif

}  // namespace velmora
