#include "app/loading_window.h"

#include <QCoreApplication>
#include <QDialog>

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
    if (m_ownerDisabled && m_owner)
        m_owner->setEnabled(true);
    m_ownerDisabled = false;
    delete m_window;
}

}  // namespace velmora
