#include "platform/shell_open.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace velmora {

int OpenLink(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return kOpenLinkFileNotFound;
    // "www.example.com" and "/home/me/file.htm" become proper URLs; a full URL stays as it is.
    const QUrl url = QUrl::fromUserInput(trimmed);
    if (!url.isValid())
        return kOpenLinkFileNotFound;
    if (QDesktopServices::openUrl(url))
        return kOpenLinkOk;
    // The URL is one argument of the opener; the encoded form never begins with an option dash.
    if (QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromLatin1(url.toEncoded())}))
        return kOpenLinkOk;
    return kOpenLinkNoAssociation;
}

}  // namespace velmora
