#pragma once
// What happens to the files of one folder while a test watches it (Linux inotify): how often a
// name was renamed onto, and whether it was ever written in place.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace velmora::test {

class FolderWatch {
public:
    explicit FolderWatch(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE);
    }
    ~FolderWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool isValid() const { return fd_ >= 0; }

    struct Counts {
        int renamedOnto = 0;     // another file was renamed to the name
        int writtenInPlace = 0;  // the file under the name was written to
        int created = 0;         // a new file appeared under the name
    };

    // Events seen since the last call, for one name.
    Counts take(const QString& name)
    {
        const QByteArray wanted = QFile::encodeName(name);
        Counts counts;
        alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0 || wanted != event->name)
                    continue;
                counts.renamedOnto += (event->mask & IN_MOVED_TO) ? 1 : 0;
                counts.writtenInPlace += (event->mask & IN_MODIFY) ? 1 : 0;
                counts.created += (event->mask & IN_CREATE) ? 1 : 0;
            }
        }
        return counts;
    }

private:
    int fd_;
};

}  // namespace velmora::test
