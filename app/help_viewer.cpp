#include "app/help_viewer.h"

#include "app/dialog_font.h"
#include "ui_help_viewer.h"

namespace velmora {

HelpViewer::HelpViewer(const QUrl& page, QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::HelpViewer>())
{
    applyDialogFont(this);
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
        Qt::WindowMaximizeButtonHint);
    // Pages on the web go to the desktop, which may have a browser for them after all.
    m_ui->pageView->setOpenExternalLinks(true);
    m_ui->pageView->setSource(page);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

HelpViewer::~HelpViewer() = default;

}  // namespace velmora
