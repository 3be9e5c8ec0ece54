#pragma once
// What mediainfo, a reader independent of the FFmpeg libraries, finds in a file.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velmora::test {

// mediainfo's answer to an "--Inform=" template such as "General;%Duration%"; empty when it
// finds nothing or does not run.
inline QString MediaInfo(const QString& path, const char* inform)
{
    QProcess process;
    process.start(QStringLiteral("mediainfo"), {QStringLiteral("--Inform=") + QLatin1String(inform), path});
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace velmora::test
