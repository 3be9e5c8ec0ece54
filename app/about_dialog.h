#pragma once
// "About Velmora 3GP Video Converter": the version line, links to the home page and to
// technical support, and the legal notice.
#include <QDialog>
#include <memory>

namespace Ui {
class AboutDialog;
}

namespace velmora {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    Ui::AboutDialog& ui() { return *m_ui; }

private:
    std::unique_ptr<Ui::AboutDialog> m_ui;
};

}  // namespace velmora
