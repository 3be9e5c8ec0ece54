/*
 * Forwards arrow steps to the buddy edit as steps of its number, while the base class's integer
 * position only keeps further stepping possible.
 */
#include "widgets/num_spin_ctrl.h"

#include <cstdlib>

#include "widgets/num_edit.h"

namespace velmora {

namespace {
constexpr int kNativeUpper = 1000;
constexpr int kNativeMiddle = 500;
}  // namespace

CNumSpinCtrl::CNumSpinCtrl(QWidget* parent) : CUpDownCtrl(parent)
{
    // Otherwise the base class would write its own position over the edit's text.
    SetBuddyInt(false);
    SetRange(0, kNativeUpper);
    setNativePos(kNativeMiddle);
}

void CNumSpinCtrl::SetBuddyEdit(CNumEdit* edit)
{
    m_edit = edit;
    SetBuddy(edit);
    if (m_edit)
        m_edit->SetNumber(0);
}

void CNumSpinCtrl::SetLimits(float lower, float upper)
{
    SetRange(0, kNativeUpper);
    if (m_edit)
        m_edit->SetLimits(lower, upper);
}

bool CNumSpinCtrl::SetNumber(float v)
{
    setNativePos(kNativeMiddle);
    return m_edit ? m_edit->SetNumber(v) : false;
}

float CNumSpinCtrl::GetNumber() const { return m_edit ? m_edit->GetNumber() : 0.0f; }

bool CNumSpinCtrl::positionChanging(int pos, int delta)
{
    // Step() reads the position again after this call, so at 999 with delta 1 it recentres to 500
    // and ends at 501.
    const int d = std::abs(delta);
    if (d >= pos || pos >= kNativeUpper - d)
        setNativePos(kNativeMiddle);
    if (m_edit)
        m_edit->StepBy(static_cast<float>(delta));
    return true;
}

}  // namespace velmora
