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

    // Size limit of every output, KB (1000 bytes); 0: no limit. A size that is not one of the
    // box's choices shows as "Custom" with the number in the edit beside it.
    void setSizeLimitKb(int kb);
    int sizeLimitKb() const { return m_sizeLimitKb; }
    // The box's choices: "No limit", 100 KB, 300 KB, 600 KB, 1 MB, then "Custom".
    static constexpr int kSizeLimitChoices[] = {0, 100, 300, 600, 1000};
    static constexpr int kCustomSizeLimit = 5;
    static constexpr int kMaxSizeLimitKb = 9999999;

    Ui::AdvancedSettingsDialog& ui() { return *m_ui; }

    // The "Ok" button: takes the values and closes with OK, unless the file number is not an
    // integer within 0 … 99999, which keeps the dialog open with a message.
    void OnOK();

private:
    void showSizeLimitChoice(int index);

    std::unique_ptr<Ui::AdvancedSettingsDialog> m_ui;
    int m_sizeLimitKb = 0;
    bool m_twoPass;
    int m_fileNumber;
    bool m_shutDown;
};

}  // namespace velmora
