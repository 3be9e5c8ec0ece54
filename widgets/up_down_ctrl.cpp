/*
 * Arrow clicks and the buddy's arrow keys both end in Step, which refreshes the position from the
 * buddy's text, asks positionChanging, then moves, writes the text back and signals. Typed text is
 * not tracked as it changes; it is read when GetPos or Step runs. SetPos rewrites the text but
 * emits nothing, so positionChanged reports only moves made through Step.
 */
#include "widgets/up_down_ctrl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velmora {

CUpDownCtrl::CUpDownCtrl(QWidget* parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const struct {
        QToolButton* button;
        Qt::ArrowType arrow;
        const char* name;
        int delta;
        QString spoken;  // what a screen reader says of it
    } arrows[] = {{m_up, Qt::UpArrow, "upArrow", 1, tr("Up")}, {m_down, Qt::DownArrow, "downArrow", -1, tr("Down")}};
    for (const auto& a : arrows) {
        a.button->setObjectName(QLatin1String(a.name));
        a.button->setAccessibleName(a.spoken);
        a.button->setArrowType(a.arrow);
        a.button->setAutoRepeat(true);
        a.button->setAutoRepeatDelay(400);
        a.button->setAutoRepeatInterval(80);
        // Keeps keyboard focus in the edit while an arrow is clicked.
        a.button->setFocusPolicy(Qt::NoFocus);
        a.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        a.button->setMinimumSize(4, 4);
        layout->addWidget(a.button);
        const int delta = a.delta;
        // The lambda outlives the local table, so it captures a copy of delta. Auto-repeat also
        // emits clicked, so a held arrow keeps stepping.
        connect(a.button, &QToolButton::clicked, this, [this, delta] { Step(delta); });
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setMinimumWidth(15);
}

void CUpDownCtrl::SetBuddy(QLineEdit* edit)
{
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = edit;
    if (m_buddy)
        m_buddy->installEventFilter(this);
}

void CUpDownCtrl::SetRange(int lower, int upper)
{
    // The position is not clamped here; the next SetPos or Step does that.
    m_lower = lower;
    m_upper = upper;
}

void CUpDownCtrl::SetPos(int pos)
{
    // std::clamp needs its low bound first, and a range such as 100 to 0 is allowed.
    m_pos = std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    writeBuddy();
}

int CUpDownCtrl::GetPos() const
{
    readBuddy();
    return m_pos;
}

void CUpDownCtrl::readBuddy() const
{
    if (!m_buddyInt || !m_buddy)
        return;
    bool ok = false;
    const int v = m_buddy->text().trimmed().toInt(&ok);
    // With range 0 to 100, "120" or "abc" leaves the last position standing.
    if (ok && v >= std::min(m_lower, m_upper) && v <= std::max(m_lower, m_upper))
        m_pos = v;
}

void CUpDownCtrl::writeBuddy()
{
    if (m_buddyInt && m_buddy)
        m_buddy->setText(QString::number(m_pos));
}

bool CUpDownCtrl::positionChanging(int, int) { return true; }

void CUpDownCtrl::Step(int delta)
{
    if (!isEnabled())
        return;
    readBuddy();
    if (!positionChanging(m_pos, delta))
        return;
    // A reversed range counts upward from its upper end.
    const int signedDelta = m_lower <= m_upper ? delta : -delta;
    // Range 100 to 0 at 40: up gives 39, towards m_upper.
    const int next = std::clamp(m_pos + signedDelta, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    if (next == m_pos)
        return;
    m_pos = next;
    writeBuddy();
    emit positionChanged(m_pos);
}

bool CUpDownCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buddy && m_arrowKeys && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Step(key->key() == Qt::Key_Up ? 1 : -1);
            // Consumed even when Step changed nothing, so the edit never handles these keys.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace velmora
