/*
 * Installs itself through setPrompts for as long as it lives, giving fixed replies: OK to a
 * message, the preset `files` to a file choice and an empty string to a folder request.
 */
#pragma once
// Answers the program's questions in place of a person and remembers every message shown.
#include <QStringList>

#include "platform/prompts.h"

namespace velmora::test {

class RecordingPrompts : public Prompts {
public:
    RecordingPrompts() { setPrompts(this); }
    // Uninstalls whichever object is current, so two of these must not overlap.
    ~RecordingPrompts() override { setPrompts(nullptr); }

    QMessageBox::StandardButton message(QWidget*, const QString& text, QMessageBox::Icon,
        QMessageBox::StandardButtons) override
    {
        messages << text;
        return QMessageBox::Ok;
    }
    QStringList openFiles(QWidget*, const QString&, const QString&, const QString&) override
    {
        return files;
    }
    QString browseFolder(QWidget*, const QString&, const QString&) override { return QString(); }
    void showDecoderDialog(QWidget*) override { ++decoderDialogs; }

    QStringList messages;
    QStringList files;
    int decoderDialogs = 0;
};

}  // namespace velmora::test
