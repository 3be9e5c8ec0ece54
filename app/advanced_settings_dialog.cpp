/*
 * Shows the values handed to the constructor and setSizeLimitKb in the form's controls, and turns
 * the edited controls back into values when Ok is clicked. The size limit spans two controls, a
 * box of fixed choices and an edit for a custom number, which showSizeLimitChoice keeps in step.
 * OnOK checks every entry before it stores one, so after Cancel or a refused entry the getters
 * still return what was set before.
 */
#include "app/advanced_settings_dialog.h"

#include "widgets/accessible_names.h"

#include <QRegularExpressionValidator>
#include <algorithm>
#include <iterator>

#include "app/dialog_font.h"
#include "app/skin.h"
#include "platform/prompts.h"
#include "ui_advanced_settings_dialog.h"

namespace velmora {

namespace {
constexpr int kFileNumberMax = 99999;
}  // namespace

AdvancedSettingsDialog::AdvancedSettingsDialog(bool twoPass, int fileNumber, bool shutDown, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::AdvancedSettingsDialog>()), m_twoPass(twoPass),
      m_fileNumber(fileNumber), m_shutDown(shutDown)
{
    // Before the controls exist, so that every one of them inherits it.
    applyDialogFont(this);
    m_ui->setupUi(this);
    m_ui->sizeLimitEdit->setAccessibleName(tr("Size limit in KB"));
    NameControlsForScreenReaders(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSkinName(this, "GenDialog");
    // Typing is held to five characters; a larger number set from outside still shows whole.
    m_ui->fileNumberEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".{0,5}")), m_ui->fileNumberEdit));
    m_ui->twoPassCheck->setChecked(m_twoPass);
    // Pads with zeros to five digits, so 42 shows as 00042; the width is a minimum, and 123456
    // keeps all six digits.
    m_ui->fileNumberEdit->setText(QString::asprintf("%05d", m_fileNumber));
    m_ui->shutdownCheck->setChecked(m_shutDown);

    m_ui->sizeLimitEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), m_ui->sizeLimitEdit));
    // The activated signal comes only from a choice the user makes, so code that calls
    // setCurrentIndex has to call showSizeLimitChoice as well.
    connect(m_ui->sizeLimitBox, &QComboBox::activated, this, &AdvancedSettingsDialog::showSizeLimitChoice);
    setSizeLimitKb(0);

    connect(m_ui->okButton, &QPushButton::clicked, this, &AdvancedSettingsDialog::OnOK);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

AdvancedSettingsDialog::~AdvancedSettingsDialog() = default;

void AdvancedSettingsDialog::setSizeLimitKb(int kb)
{
    m_sizeLimitKb = std::max(kb, 0);
    // Custom stands unless a fixed choice matches: 300 gives index 2, while 450 matches none and
    // stays at 5. A negative limit has become 0 by now and shows as "No limit".
    int index = kCustomSizeLimit;
    for (int i = 0; i < static_cast<int>(std::size(kSizeLimitChoices)); ++i)
        if (kSizeLimitChoices[i] == m_sizeLimitKb)
            index = i;
    m_ui->sizeLimitBox->setCurrentIndex(index);
    m_ui->sizeLimitEdit->setText(m_sizeLimitKb > 0 ? QString::number(m_sizeLimitKb) : QString());
    showSizeLimitChoice(index);
}

void AdvancedSettingsDialog::showSizeLimitChoice(int index)
{
    const bool custom = index == kCustomSizeLimit;
    m_ui->sizeLimitEdit->setEnabled(custom);
    // Custom leaves the text alone, so after 600 KB the user starts editing from 600; "No limit"
    // empties the edit.
    if (!custom && index >= 0 && index < static_cast<int>(std::size(kSizeLimitChoices))) {
        const int kb = kSizeLimitChoices[index];
        m_ui->sizeLimitEdit->setText(kb > 0 ? QString::number(kb) : QString());
    }
}

void AdvancedSettingsDialog::OnOK()
{
    // toInt gives 0 for text it cannot read, so only this flag tells an empty edit from 00000.
    // Leading zeros do no harm: 00042 reads as 42.
    bool isInteger = false;
    const int number = m_ui->fileNumberEdit->text().trimmed().toInt(&isInteger);
    if (!isInteger) {
        prompts().message(this, tr("Please enter an integer."), QMessageBox::Warning, QMessageBox::Ok);
        m_ui->fileNumberEdit->setFocus();
        return;
    }
    if (number < 0 || number > kFileNumberMax) {
        prompts().message(this, tr("Please enter an integer between 0 and %1.").arg(kFileNumberMax),
            QMessageBox::Warning, QMessageBox::Ok);
        m_ui->fileNumberEdit->setFocus();
        return;
    }
    int sizeLimitKb = 0;
    const int choice = m_ui->sizeLimitBox->currentIndex();
    if (choice == kCustomSizeLimit) {
        bool isNumber = false;
        sizeLimitKb = m_ui->sizeLimitEdit->text().trimmed().toInt(&isNumber);
        // 0 is refused here because it would mean no limit, which has its own choice in the box.
        if (!isNumber || sizeLimitKb < 1 || sizeLimitKb > kMaxSizeLimitKb) {
            prompts().message(this, tr("Please enter a size limit between 1 and %1 KB.").arg(kMaxSizeLimitKb),
                QMessageBox::Warning, QMessageBox::Ok);
            m_ui->sizeLimitEdit->setFocus();
            return;
        }
    } else if (choice >= 0 && choice < static_cast<int>(std::size(kSizeLimitChoices))) {
        sizeLimitKb = kSizeLimitChoices[choice];
    }
    m_sizeLimitKb = sizeLimitKb;
    m_shutDown = m_ui->shutdownCheck->isChecked();
    m_twoPass = m_ui->twoPassCheck->isChecked();
    m_fileNumber = number;
    accept();
}

}  // namespace velmora
