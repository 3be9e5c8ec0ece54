#include "app/decoder_dialog.h"

#include "widgets/link_file.h"
#include "app/dialog_font.h"
#include "app/skin.h"
#include "ui_decoder_dialog.h"

namespace velmora {

DecoderDialog::DecoderDialog(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::DecoderDialog>())
{
    // Before the controls exist, so that every one of them inherits it.
    applyDialogFont(this);
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSkinName(this, "GenDialog");
    m_ui->decoderLink->Attach();
    // The link keeps its text; what it opens comes from the links file.
    QString address;
    ReadLink(QStringLiteral("Download decoder"), address);
    m_ui->decoderLink->SetAddress(address);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

DecoderDialog::~DecoderDialog() = default;

void DecoderDialog::setFiles(const QString& files)
{
    if (files.isEmpty())
        return;
    m_ui->noDecoderLabel->setText(tr("No decoder on this system for:\n%1").arg(files));
}

}  // namespace velmora
