/*
 * Puts a frameless dialog over its owner and keeps the owner disabled until hide or destruction.
 * After show, setProgress updates the count; Cancel or Escape stops nothing by itself but sets a
 * flag that the code doing the adding has to poll. Both windows are held by QPointer, so either
 * may be destroyed first.
 */
#include "app/loading_window.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "app/dialog_font.h"
#include "app/skin.h"
#include "ui_loading_window.h"

namespace velmora {

LoadingWindow::LoadingWindow(QWidget* owner) : m_owner(owner) {}

LoadingWindow::~LoadingWindow() { destroyWindow(); }

void LoadingWindow::show()
{
    if (m_window)
        return;
    auto* dialog = new QDialog(m_owner, Qt::Dialog | Qt::FramelessWindowHint);
    Ui::LoadingWindow ui;
    applyDialogFont(dialog);
    ui.setupUi(dialog);
    setSkinName(dialog, "GenDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window = dialog;
    // Cleared here and not in hide, so cancelled() still gives the answer after the window is
    // gone.
    m_cancelled = false;
    // Escape rejects the dialog as Cancel does; the window stays up until adding has stopped.
    QObject::connect(ui.cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(dialog, &QDialog::rejected, dialog, [this, dialog] {
        // Rejecting has already hidden the dialog, hence the show below. With the flag set,
        // setProgress returns early and cannot overwrite "Stopping...".
        m_cancelled = true;
        dialog->show();
        if (auto* text = dialog->findChild<QLabel*>(QStringLiteral("progressText")))
            text->setText(QCoreApplication::translate("velmora::LoadingWindow", "Stopping..."));
    });

    dialog->adjustSize();
    if (m_owner) {
        const QRect ownerFrame = m_owner->frameGeometry();
        QRect frame = dialog->frameGeometry();
        frame.moveCenter(ownerFrame.center());
        dialog->move(frame.topLeft());
        // The loading window is the owner's child, so it is left enabled on its own.
        m_owner->setEnabled(false);
        dialog->setEnabled(true);
        m_ownerDisabled = true;
    }
    dialog->show();
    ui.loadingText->setText(
        QCoreApplication::translate("velmora::LoadingWindow", "Loading media files,please wait..."));
    dialog->update();
}

void LoadingWindow::setProgress(int done, int total)
{
    if (!m_window || total <= 1 || m_cancelled)
        return;
    auto* text = m_window->findChild<QLabel*>(QStringLiteral("progressText"));
    auto* cancel = m_window->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    if (!text || !cancel)
        return;
    text->setText(QCoreApplication::translate("velmora::LoadingWindow", "%1 of %2 files").arg(done).arg(total));
    // The first report for several files reveals the count and the button; the window is resized
    // for them and moved so that its centre stays put.
    if (!cancel->isVisible()) {
        text->show();
        cancel->show();
        const QPoint centre = m_window->frameGeometry().center();
        m_window->adjustSize();
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(centre);
        m_window->move(frame.topLeft());
    }
}

void LoadingWindow::hide()
{
    if (m_ownerDisabled && m_owner) {
        m_ownerDisabled = false;
        m_owner->setEnabled(true);
        m_owner->show();
        // The keyboard goes back to the window the files were added to (Delete, Ctrl+O).
        m_owner->activateWindow();
    }
    destroyWindow();
}

void LoadingWindow::destroyWindow()
{
    // Covers destruction without a hide before it; after hide the flag is already false.
    if (m_ownerDisabled && m_owner)
        m_owner->setEnabled(true);
    m_ownerDisabled = false;
    // The QPointer turns null with the delete, which lets show build a new window.
    delete m_window;
}

}  // namespace velmora
