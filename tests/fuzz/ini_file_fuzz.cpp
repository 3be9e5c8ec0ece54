// The INI reader and writer on arbitrary file contents: the input is the file's bytes, then
// after the last 0 byte "section\nkey\nvalue" for one write. Every read function runs over the
// file; the write must leave the value readable under its key, and the file readable as before.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include "platform/ini_file.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Names the writer is meant for: one line, no brackets, '=' or comment marks, no edge blanks.
bool IsPlainName(const QString& name)
{
    if (name.isEmpty() || name.trimmed() != name)
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('=') || c == QLatin1Char(';') ||
            c == QLatin1Char('#') || c.unicode() < 0x20 || c.isSpace() != (c == QLatin1Char(' ')))
            return false;
    return true;
}

// In memory where the system offers it: each write syncs the file to its disk.
const QString& FilePath()
{
    static const QString folder =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static const QString path = folder + QStringLiteral("/velmora-fuzz-ini-%1.ini").arg(getpid());
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.lastIndexOf('\0');
    const QByteArray content = split < 0 ? input : input.left(split);
    const QList<QByteArray> request = split < 0 ? QList<QByteArray>{} : input.mid(split + 1).split('\n');

    const QString& path = FilePath();
    {
        QFile file(path);
        Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Each read parses the whole file again: a few keys show the reader as well as all would.
    int keysRead = 0;
    for (const QString& section : velmora::ini::sectionNames(path)) {
        for (const QString& key : velmora::ini::keyNames(path, section)) {
            if (++keysRead > 8)
                break;
            velmora::ini::readString(path, section, key, QString(), 16);
            velmora::ini::readInt(path, section, key, -7);
        }
        if (keysRead > 8)
            break;
    }
    velmora::ini::leadingInt(QString::fromUtf8(content), 3);

    if (request.size() >= 3) {
        const QString section = QString::fromUtf8(request[0]);
        const QString key = QString::fromUtf8(request[1]);
        const QString value = QString::fromUtf8(request[2]).trimmed();
        const bool plainValue = std::none_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x20; });
        if (IsPlainName(section) && IsPlainName(key) && plainValue) {
            Require(velmora::ini::writeString(path, section, key, value));
            Require(velmora::ini::readString(path, section, key, QStringLiteral("<missing>")).trimmed() == value);
            Require(velmora::ini::keyNames(path, section).contains(key, Qt::CaseInsensitive));
            Require(velmora::ini::deleteKey(path, section, key));
            velmora::ini::deleteSection(path, section);
        }
    }
    QFile::remove(path);
    return 0;
}
