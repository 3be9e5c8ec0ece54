#pragma once
// A stand-in for the user at the program's message boxes and dialogs, for every test folder:
// records what was shown and asked, and answers with preset replies. Installs itself as the
// program's prompts for its lifetime.
#include <QMessageBox>
#include <QStringList>
#include <functional>

#include "platform/prompts.h"
#include "tests/support/qt_printers.h"

namespace velmora::test {

class AnsweringPrompts : public Prompts {
public:
    AnsweringPrompts() { setPrompts(this); }
    ~AnsweringPrompts() override { setPrompts(nullptr); }

    QMessageBox::StandardButton message(
        QWidget*, const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) override
    {
        messages << text;
        icons << icon;
        if (onMessage)
            onMessage(text);
        if (buttons & QMessageBox::Yes)
            return answerYes ? QMessageBox::Yes : QMessageBox::No;
        return QMessageBox::Ok;
    }
    // The message is recorded like any other; the offered action is noted and taken when
    // takeAction says so.
    bool messageOffering(QWidget* parent, const QString& text, QMessageBox::Icon icon, const QString& action) override
    {
        offeredActions << action;
        message(parent, text, icon, QMessageBox::Ok);
        return takeAction;
    }
    // The question and its choices are recorded; the answer is `choice`.
    int choose(QWidget*, const QString& text, QMessageBox::Icon, const QStringList& choices) override
    {
        questions << text;
        lastChoices = choices;
        return choice;
    }
    QStringList questions;
    QStringList lastChoices;
    int choice = 0;

    QStringList openFiles(QWidget*, const QString&, const QString& startFolder, const QString& filter) override
    {
        lastFilter = filter;
        openFolders << startFolder;
        ++openFileCalls;
        return files;
    }
    QString browseFolder(QWidget*, const QString& title, const QString& start) override
    {
        browseTitles << title;
        browseStarts << start;
        return folder;
    }
    void showDecoderDialog(QWidget*, const QString& named) override
    {
        ++decoderDialogs;
        decoderFiles << named;
    }
    QStringList decoderFiles;  // what each decoder dialog named

    void clearMessages()
    {
        messages.clear();
        icons.clear();
    }

    // What was shown, in order: the texts and their icons.
    QStringList messages;
    QList<QMessageBox::Icon> icons;
    std::function<void(const QString&)> onMessage;
    bool answerYes = true;       // the reply to a Yes/No question
    QStringList offeredActions;  // one entry per message that offered an action ("Open Folder")
    bool takeAction = false;     // whether the user chooses that action

    QStringList files;  // what the open-file dialog returns; empty: cancelled
    QString lastFilter;
    int openFileCalls = 0;
    QStringList openFolders;  // the folder each open-file dialog was opened in

    QString folder;  // what the folder browser returns; empty: cancelled
    QStringList browseTitles;
    QStringList browseStarts;

    int decoderDialogs = 0;
};

}  // namespace velmora::test
