#pragma once
// An up-down control: a pair of arrow buttons beside an edit (its buddy) that step a position
// within a range. With the buddy-integer option on, the position is written into the buddy as
// a whole number and read back from it, so the edit's text and the position stay one value.
// The up and down arrow keys pressed in the buddy step it too.
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace velmora {

class CUpDownCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CUpDownCtrl(QWidget* parent = nullptr);

    void SetBuddy(QLineEdit* edit);
    QLineEdit* Buddy() const { return m_buddy; }

    void SetRange(int lower, int upper);
    int LowerLimit() const { return m_lower; }
    int UpperLimit() const { return m_upper; }

    // Clamped to the range; a buddy-integer control rewrites its buddy's text.
    void SetPos(int pos);
    // A buddy-integer control first takes the buddy's text when it is a whole number within
    // the range; any other text leaves the last position.
    int GetPos() const;

    void SetBuddyInt(bool on) { m_buddyInt = on; }
    bool BuddyInt() const { return m_buddyInt; }
    void SetArrowKeys(bool on) { m_arrowKeys = on; }

    // What one arrow click (+1 up, -1 down) or arrow key does.
    void Step(int delta);

signals:
    // The position moved by an arrow click or key.
    void positionChanged(int pos);

protected:
    // Asked before every arrow step with the present position and the step; returns whether
    // the step may go ahead. The default allows it.
    virtual bool positionChanging(int pos, int delta);
    // Sets the position without touching the buddy.
    void setNativePos(int pos) { m_pos = pos; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readBuddy() const;
    void writeBuddy();

    QToolButton* m_up;
    QToolButton* m_down;
    QLineEdit* m_buddy = nullptr;
    int m_lower = 0;
    int m_upper = 100;
    mutable int m_pos = 0;
    bool m_buddyInt = true;
    bool m_arrowKeys = true;
};

}  // namespace velmora
