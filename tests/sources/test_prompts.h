#pragma once
// Answers the program's dialogs in place of a person and records what was asked.
#include "platform/prompts.h"

#include <QStringList>
#include <functional>
#include <ostream>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace velmora::test {

class TestPrompts : public Prompts {
public:
    struct Message {
        QString text;
        QMessageBox::Icon icon;
    };

    TestPrompts() { setPrompts(this); }
    ~TestPrompts() override { setPrompts(nullptr); }

    QMessageBox::StandardButton message(QWidget*, const QString& text, QMessageBox::Icon icon,
        QMessageBox::StandardButtons buttons) override
    {
        messages.push_back({text, icon});
        if (onMessage)
            onMessage(text);
        if (buttons & QMessageBox::Yes)
            return answerYes ? QMessageBox::Yes : QMessageBox::No;
        return QMessageBox::Ok;
    }

    // The message is recorded like any other; the offered action is noted and taken when
    // takeAction says so.
    bool messageOffering(QWidget* parent, const QString& text, QMessageBox::Icon icon,
        const QString& action) override
    {
        offeredActions << action;
        message(parent, text, icon, QMessageBox::Ok);
        return takeAction;
    }

    QStringList openFiles(QWidget*, const QString&, const QString&, const QString& filter) override
    {
        lastFilter = filter;
        ++openFileCalls;
        return filesToOpen;
    }

    QString browseFolder(QWidget*, const QString&, const QString&) override { return {}; }

    void showDecoderDialog(QWidget*) override { ++decoderDialogs; }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const Message& m : messages)
            texts << m.text;
        return texts;
    }

    QStringList filesToOpen;
    QString lastFilter;
    int openFileCalls = 0;
    int decoderDialogs = 0;
    bool answerYes = true;
    QStringList offeredActions;  // one entry per message that offered an action
    bool takeAction = false;
    std::vector<Message> messages;
    std::function<void(const QString&)> onMessage;
};

}  // namespace velmora::test
