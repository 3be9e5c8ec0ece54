#include "app/about_dialog.h"

#include "app/button_art.h"
#include "widgets/link_file.h"
#include "app/dialog_font.h"
#include "app/skin.h"
#include "settings/settings_file.h"
#include "ui_about_dialog.h"

namespace velmora {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::AboutDialog>())
{
    // Before the controls exist, so that every one of them inherits it.
    applyDialogFont(this);
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSkinName(this, "GenDialog");

    m_ui->appIconLabel->setPixmap(appIcon().pixmap(32, 32));

    // The version line: a bold face in the window-text colour on the button-face colour.
    QFont versionFont(QStringLiteral("Arial"));
    versionFont.setPixelSize(14);
    versionFont.setWeight(QFont::Black);
    m_ui->versionLabel->setFont(versionFont);
    QPalette pal = m_ui->versionLabel->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    m_ui->versionLabel->setPalette(pal);
    m_ui->versionLabel->setText(versionLine());

    m_ui->homeLink->Attach();
    m_ui->supportLink->Attach();
    QString address;
    ReadLink(QStringLiteral("Home page"), address);
    m_ui->homeLink->SetAddress(address);
    ReadLink(QStringLiteral("Support"), address);
    m_ui->supportLink->SetAddress(address);

    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
}

AboutDialog::~AboutDialog() = default;

}  // namespace velmora
