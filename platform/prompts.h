#pragma once
// The questions the program puts to the user: message boxes, the open-file dialog, the folder
// browser and the decoder dialog. Everything goes through one replaceable object so that tests
// can answer in place of a person.
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace velmora {

extern const char* const kAppCaption;  // "Velmora 3GP Video Converter"

class Prompts {
public:
    virtual ~Prompts() = default;

    // A message box with the application's caption; returns the button pressed.
    virtual QMessageBox::StandardButton message(QWidget* parent, const QString& text,
        QMessageBox::Icon icon = QMessageBox::Information, QMessageBox::StandardButtons buttons = QMessageBox::Ok) = 0;

    // A message box that offers one more button, named `action` ("Open Folder"), beside OK.
    // True when the user chose it. A stand-in that knows no such question shows the plain
    // message and answers OK.
    virtual bool messageOffering(QWidget* parent, const QString& text, QMessageBox::Icon icon, const QString& action);

    // A question with one button per choice; returns the index of the one chosen, -1 when the
    // box was closed without a choice. A stand-in that knows no such question shows the plain
    // message and answers with the first choice.
    virtual int choose(QWidget* parent, const QString& text, QMessageBox::Icon icon, const QStringList& choices);

    // Multiple-selection open-file dialog; an empty list means cancelled.
    virtual QStringList openFiles(
        QWidget* parent, const QString& title, const QString& folder, const QString& filter) = 0;

    // Folder browser; an empty text means cancelled.
    virtual QString browseFolder(QWidget* parent, const QString& title, const QString& start) = 0;

    // The "Information" dialog that offers the package with more decoders; `files` names each
    // media file that lacks one, with the codec, a line each.
    virtual void showDecoderDialog(QWidget* parent, const QString& files) = 0;
};

// The object in use. Defaults to the desktop's own dialogs; the windowed program installs its
// decoder dialog and tests install their own answerer. Not owned.
Prompts& prompts();
void setPrompts(Prompts* replacement);  // nullptr restores the default

// The desktop's dialogs (QMessageBox, QFileDialog). Its decoder dialog is a plain message box.
class DesktopPrompts : public Prompts {
public:
    QMessageBox::StandardButton message(
        QWidget* parent, const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) override;
    bool messageOffering(QWidget* parent, const QString& text, QMessageBox::Icon icon, const QString& action) override;
    int choose(QWidget* parent, const QString& text, QMessageBox::Icon icon, const QStringList& choices) override;
    QStringList openFiles(QWidget* parent, const QString& title, const QString& folder, const QString& filter) override;
    QString browseFolder(QWidget* parent, const QString& title, const QString& start) override;
    void showDecoderDialog(QWidget* parent, const QString& files) override;
};

}  // namespace velmora
