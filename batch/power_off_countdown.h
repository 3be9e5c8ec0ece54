#pragma once
// The last word before the computer is switched off at the end of a run: a count down the user
// can cancel, so that a switch ticked long ago never takes the computer away unannounced.
#include <QDialog>
#include <QTimer>
#include <memory>

namespace Ui {
class PowerOffCountdown;
}

namespace velmora {

class PowerOffCountdown : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSeconds = 60;

    explicit PowerOffCountdown(QWidget* parent = nullptr, int seconds = kSeconds);
    ~PowerOffCountdown() override;

    // What the run did, shown above the count: the user sees it at once, not a minute later.
    void setSummary(const QString& summary);

    // Counts down; true when the time ran out (switch off), false when the user cancelled.
    bool run();

    Ui::PowerOffCountdown& ui() { return *m_ui; }
    int secondsLeft() const { return m_left; }

private:
    void tick();
    void showLeft();

    std::unique_ptr<Ui::PowerOffCountdown> m_ui;
    QTimer m_clock;
    int m_left;
};

}  // namespace velmora
