#pragma once
// The up-down control of a CNumEdit: its arrows step the edit's number by the edit's step,
// held within the edit's limits. The control's own position only runs between 0 and 1000 and
// is kept away from both ends, so it never stops an arrow.
#include "widgets/up_down_ctrl.h"

namespace velmora {

class CNumEdit;

class CNumSpinCtrl : public CUpDownCtrl {
    Q_OBJECT
public:
    explicit CNumSpinCtrl(QWidget* parent = nullptr);

    // Makes the edit the buddy and sets its number to 0.
    void SetBuddyEdit(CNumEdit* edit);
    CNumEdit* BuddyEdit() const { return m_edit; }

    // Native range 0 … 1000, then the buddy's limits.
    void SetLimits(float lower, float upper);
    // Native position back to the middle, then the buddy's number.
    bool SetNumber(float v);
    float GetNumber() const;

protected:
    bool positionChanging(int pos, int delta) override;

private:
    CNumEdit* m_edit = nullptr;
};

}  // namespace velmora
