#pragma once
// The help pages inside the program, for a desktop that has no program to open them: a text
// browser that follows the pages' own links.
#include <QDialog>
#include <QUrl>
#include <memory>

namespace Ui {
class HelpViewer;
}

namespace velmora {

class HelpViewer : public QDialog {
    Q_OBJECT
public:
    explicit HelpViewer(const QUrl& page, QWidget* parent = nullptr);
    ~HelpViewer() override;

    Ui::HelpViewer& ui() { return *m_ui; }

private:
    std::unique_ptr<Ui::HelpViewer> m_ui;
};

}  // namespace velmora
