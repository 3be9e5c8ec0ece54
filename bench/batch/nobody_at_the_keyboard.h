#pragma once
// For the batch benchmarks: nobody at the keyboard answers the window's questions, and the
// computer is never switched off.
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include "platform/power_off.h"
#include "platform/prompts.h"

namespace velmora::bench {

// Every question is answered with OK (or Yes); the last text shown is kept.
class SilentPrompts : public Prompts {
public:
    QMessageBox::StandardButton message(
        QWidget*, const QString& text, QMessageBox::Icon, QMessageBox::StandardButtons buttons) override
    {
        last = text;
        return buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
    }
    QStringList openFiles(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString browseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    void showDecoderDialog(QWidget*, const QString&) override {}
    QString last;
};

class NoPowerOff : public PowerOff {
public:
    int requestShutdown(QString*) override { return 0; }
};

}  // namespace velmora::bench
