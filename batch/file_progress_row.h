#pragma once
// One more file of a batch that converts several at once, in the progress window under the
// first: its name, its bar, its times line and its own Cancel.
#include <QString>
#include <QWidget>
#include <memory>

namespace Ui {
class FileProgressRow;
}

namespace velmora {

class FileProgressRow : public QWidget {
    Q_OBJECT

public:
    explicit FileProgressRow(QWidget* parent = nullptr);
    ~FileProgressRow() override;

    // A new file in the row: its name, the bar at the start, no times yet.
    void Start(const QString& name);
    // Bar position (held inside the bar's range) and the times line.
    void Update(int percent, const QString& text);

    QString name() const;
    QString timesText() const;
    int barPosition() const;

signals:
    void cancelRequested();

private:
    std::unique_ptr<Ui::FileProgressRow> ui_;
};

}  // namespace velmora
