#pragma once
// "Advanced Settings": two-pass encoding, shutting the computer down after a run, and the
// number of the next output file (kept hidden). The opener reads the values back after OK.
#include <QDialog>
#include <memory>

namespace Ui {
class AdvancedSettingsDialog;
}

namespace velmora {

class AdvancedSettingsDialog : public QDialog {
    Q_OBJECT
public:
    AdvancedSettingsDialog(bool twoPass, int fileNumber, bool shutDown, QWidget* parent = nullptr);
    ~AdvancedSettingsDialog() override;

    bool twoPass() const { return m_twoPass; }
    int fileNumber() const { return m_fileNumber; }
    bool shutDown() const { return m_shutDown; }

    Ui::AdvancedSettingsDialog& ui() { return *m_ui; }

    // The "Ok" button: takes the values and closes with OK, unless the file number is not an
    // integer within 0 … 99999, which keeps the dialog open with a message.
    void OnOK();

private:
    std::unique_ptr<Ui::AdvancedSettingsDialog> m_ui;
    bool m_twoPass;
    int m_fileNumber;
    bool m_shutDown;
};

}  // namespace velmora
