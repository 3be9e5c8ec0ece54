/*
 * Runs a modal dialog that a one-second timer closes as accepted once the count is used up, while
 * Cancel rejects it. The constructor shows the first figure, but the clock ticks only inside run.
 */
#include "batch/power_off_countdown.h"

#include "ui_power_off_countdown.h"

namespace velmora {

PowerOffCountdown::PowerOffCountdown(QWidget* parent, int seconds)
    : QDialog(parent), m_ui(std::make_unique<Ui::PowerOffCountdown>()), m_left(seconds)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &PowerOffCountdown::tick);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    showLeft();
}

PowerOffCountdown::~PowerOffCountdown() = default;

void PowerOffCountdown::setSummary(const QString& summary)
{
    m_ui->summaryLabel->setText(summary);
    m_ui->summaryLabel->setVisible(!summary.isEmpty());
    adjustSize();
}

// The timer's ticks are delivered by the event loop of exec. The count is not reset here, so a
// second call goes on from what was left.
bool PowerOffCountdown::run()
{
    m_clock.start();
    const int result = exec();
    m_clock.stop();
    return result == QDialog::Accepted;
}

void PowerOffCountdown::tick()
{
    --m_left;
    showLeft();
    // With 60 seconds the sixtieth tick accepts; a start value of 0 or less accepts on the first.
    if (m_left <= 0)
        accept();
}

void PowerOffCountdown::showLeft()
{
    m_ui->countdownLabel->setText(tr("The run has ended. The computer will be switched off in %1 s.").arg(m_left));
}

}  // namespace velmora
