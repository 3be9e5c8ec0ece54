/*
 * Looks up one address in the links file and tells the user when that fails. ReadLink only
 * supplies the path beside the program; ReadLinkFrom does the work.
 */
#include "widgets/link_file.h"

#include <QCoreApplication>
#include <QFile>

#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "platform/prompts.h"

namespace velmora {

int ReadLink(const QString& key, QString& text)
{
    return ReadLinkFrom(programFile(QStringLiteral("link.ini")), key, text);
}

int ReadLinkFrom(const QString& path, const QString& key, QString& text)
{
    text.clear();
    // Opened only to tell a missing file from a missing key; the reading goes by path.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompts().message(nullptr,
            QCoreApplication::translate("velmora::LinkFile", "Could not find file %1!").arg(path), QMessageBox::Warning,
            QMessageBox::Ok);
        return 1;
    }
    file.close();
    // An empty default makes an absent key and an empty value look the same.
    text = ini::readString(path, QStringLiteral("Link"), key, QString(), 255);
    if (!text.isEmpty())
        return 0;
    prompts().message(nullptr, QCoreApplication::translate("velmora::LinkFile", "File %1 is incorrect!").arg(path),
        QMessageBox::Warning, QMessageBox::Ok);
    return 1;
}

}  // namespace velmora
