#pragma once
// "Information": shown when a file cannot be decoded, with a link to the page that offers the
// missing decoders.
#include <QDialog>
#include <memory>

namespace Ui {
class DecoderDialog;
}

namespace velmora {

class DecoderDialog : public QDialog {
    Q_OBJECT
public:
    explicit DecoderDialog(QWidget* parent = nullptr);
    ~DecoderDialog() override;

    Ui::DecoderDialog& ui() { return *m_ui; }
    // Names the files that lack a decoder (a line each, with the codec).
    void setFiles(const QString& files);

private:
    std::unique_ptr<Ui::DecoderDialog> m_ui;
};

}  // namespace velmora
