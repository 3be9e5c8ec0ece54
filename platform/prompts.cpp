/*
 * Sends each question for the user through one replaceable object: prompts() returns whatever
 * g_current points at, which is the built-in desktop object until setPrompts() names another. The
 * base class answers its two richer questions by falling back on message(), so a replacement has
 * to implement only the pure virtual ones. The desktop versions build their box on the stack and
 * block in exec() until the user closes it.
 */
#include "platform/prompts.h"

#include "base/version.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPushButton>

namespace velmora {

const char* const kAppCaption = kVelmoraAppName;

namespace {
DesktopPrompts g_desktop;
Prompts* g_current = &g_desktop;
}  // namespace

Prompts& prompts() { return *g_current; }

// The pointer is only borrowed, so a replacement has to be taken out again with nullptr before it
// is destroyed; otherwise prompts() would return a dangling reference.
void setPrompts(Prompts* replacement) { g_current = replacement ? replacement : &g_desktop; }

bool Prompts::messageOffering(QWidget* parent, const QString& text, QMessageBox::Icon icon, const QString&)
{
    message(parent, text, icon, QMessageBox::Ok);
    return false;
}

int Prompts::choose(QWidget* parent, const QString& text, QMessageBox::Icon icon, const QStringList&)
{
    message(parent, text, icon, QMessageBox::Ok);
    return 0;
}

int DesktopPrompts::choose(QWidget* parent, const QString& text, QMessageBox::Icon icon, const QStringList& choices)
{
    QMessageBox box(icon, QString::fromUtf8(kAppCaption), text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    if (!buttons.isEmpty())
        box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    box.exec();
    // The Cancel button is not in the list, so indexOf() gives -1 for it; with three choices, the
    // second button gives 1.
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

QMessageBox::StandardButton DesktopPrompts::message(
    QWidget* parent, const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, QString::fromUtf8(kAppCaption), text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool DesktopPrompts::messageOffering(
    QWidget* parent, const QString& text, QMessageBox::Icon icon, const QString& action)
{
    QMessageBox box(icon, QString::fromUtf8(kAppCaption), text, QMessageBox::Ok, parent);
    QPushButton* actionButton = box.addButton(action, QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // The added button has no StandardButton value that exec() could return, so the pressed button
    // is recognised by its pointer.
    return box.clickedButton() == actionButton;
}

QStringList DesktopPrompts::openFiles(
    QWidget* parent, const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

QString DesktopPrompts::browseFolder(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, title, start);
}

void DesktopPrompts::showDecoderDialog(QWidget* parent, const QString& files)
{
    message(parent,
        QCoreApplication::translate("velmora::Prompts",
            "No decoder on this system for:\n\n%1\n\nThe package libavcodec-extra brings more decoders.")
            .arg(files),
        QMessageBox::Warning, QMessageBox::Ok);
}

}  // namespace velmora
