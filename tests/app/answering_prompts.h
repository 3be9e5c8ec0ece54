#pragma once
// A stand-in for the user at the program's message boxes and dialogs: records what was shown
// and answers with preset replies.
#include <QStringList>

#include "platform/prompts.h"

namespace velmora::testing {

class AnsweringPrompts : public Prompts {
public:
    AnsweringPrompts() { setPrompts(this); }
    ~AnsweringPrompts() override { setPrompts(nullptr); }

    QMessageBox::StandardButton message(QWidget*, const QString& text, QMessageBox::Icon,
        QMessageBox::StandardButtons) override
    {
        messages << text;
        return answer;
    }
    QStringList openFiles(QWidget*, const QString&, const QString& folder, const QString&) override
    {
        openFolders << folder;
        return files;
    }
    QString browseFolder(QWidget*, const QString& title, const QString& start) override
    {
        browseTitles << title;
        browseStarts << start;
        return folder;
    }
    void showDecoderDialog(QWidget*) override { ++decoderDialogs; }

    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    QStringList files;
    QStringList openFolders;  // the folder each open-file dialog was opened in
    QString folder;  // empty: the browser is cancelled
    QStringList browseTitles;
    QStringList browseStarts;
    int decoderDialogs = 0;
};

}  // namespace velmora::testing
