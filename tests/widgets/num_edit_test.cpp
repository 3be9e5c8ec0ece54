/*
 * Checks a number field that shows its value with a KBPS suffix, and the spin control that steps
 * it. The edit is driven both by calls and by key presses, since typed input is checked
 * differently from SetNumber: a rejected key restores the former text. The spin tests read results
 * from the edit, because that is where the number of the pair is shown.
 */
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "widgets/num_edit.h"
#include "widgets/num_spin_ctrl.h"

namespace velmora {
namespace {

TEST(CNumEdit, DecimalsGrowAndNeverShrink)
{
    CNumEdit edit;
    ASSERT_TRUE(edit.SetNumber(118));
    EXPECT_EQ(edit.text(), "118KBPS");
    // A fraction raises the number of decimals to one, and the whole number set next keeps it: 118
    // comes back as "118.0KBPS".
    ASSERT_TRUE(edit.SetNumber(2.5f));
    EXPECT_EQ(edit.text(), "2.5KBPS");
    ASSERT_TRUE(edit.SetNumber(118));
    EXPECT_EQ(edit.text(), "118.0KBPS");
    EXPECT_FLOAT_EQ(edit.GetNumber(), 118.0f);
}

TEST(CNumEdit, SetNumberOutsideLimitsIsRefused)
{
    CNumEdit edit;
    edit.SetLimits(32, 1500);
    ASSERT_TRUE(edit.SetNumber(118));
    // One below and one above the limits are refused and leave the text alone, while the limits
    // themselves, 32 and 1500, are accepted.
    EXPECT_FALSE(edit.SetNumber(31));
    EXPECT_FALSE(edit.SetNumber(1501));
    EXPECT_EQ(edit.text(), "118KBPS");
    EXPECT_TRUE(edit.SetNumber(1500));
    EXPECT_TRUE(edit.SetNumber(32));
}

TEST(CNumEdit, CheckTextCases)
{
    // The suffix may be missing or cut short, as in "118KB", but a space before it makes the text
    // invalid. A number too large for a float, 1e40, counts as out of limits. In each rejected
    // case GetNumber gives 0, so 0 alone does not tell a real zero from bad text.
    const struct {
        const char* text;
        int expected;
        float number;  // what GetNumber gives for the text
    } cases[] = {
        {"118KBPS", CNumEdit::kTextValid, 118},
        {"118", CNumEdit::kTextValid, 118},
        {"2.5KBPS", CNumEdit::kTextValid, 2.5f},
        {"118KB", CNumEdit::kTextValid, 118},
        {"2000KBPS", CNumEdit::kTextOutOfLimits, 0},
        {"20x", CNumEdit::kTextNotANumber, 0},     // within limits but followed by text
        {"9999x", CNumEdit::kTextOutOfLimits, 0},  // the limits are checked first
        {"abc", CNumEdit::kTextNotANumber, 0},
        {"", CNumEdit::kTextNotANumber, 0},
        {"KBPS", CNumEdit::kTextNotANumber, 0},
        {"118 KBPS", CNumEdit::kTextNotANumber, 0},
        {"nan", CNumEdit::kTextNotANumber, 0},
        {"1e40", CNumEdit::kTextOutOfLimits, 0},
    };
    CNumEdit edit;
    edit.SetLimits(0, 1500);
    for (const auto& c : cases) {
        edit.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(edit.CheckText(), c.expected) << c.text;
        EXPECT_FLOAT_EQ(edit.GetNumber(), c.number) << c.text;
    }
}

TEST(CNumEdit, StepByHoldsTheLimits)
{
    CNumEdit edit;
    edit.SetLimits(32, 1500);
    edit.SetNumber(1499);
    // 1499 + 5 would be 1504, so the step ends at the upper limit; likewise 33 - 5 = 28 ends at
    // 32.
    edit.StepBy(5);
    EXPECT_EQ(edit.text(), "1500KBPS");
    edit.SetNumber(33);
    edit.StepBy(-5);
    EXPECT_EQ(edit.text(), "32KBPS");
    edit.SetStep(10);
    // StepBy counts steps, not units: 32 + 2 × 10 = 52.
    edit.StepBy(2);
    EXPECT_EQ(edit.text(), "52KBPS");
}

TEST(CNumEdit, TypingALetterRestoresTheNumberAndSelectsAll)
{
    CNumEdit edit;
    edit.SetLimits(32, 1500);
    edit.SetNumber(118);
    edit.setFocus();
    edit.setCursorPosition(3);  // after "118"
    // "118X" is not a number with a suffix, so the key is undone and the whole text is left
    // selected for overtyping.
    QTest::keyClick(&edit, Qt::Key_X);
    EXPECT_EQ(edit.text(), "118KBPS");
    EXPECT_EQ(edit.selectedText(), "118KBPS");
}

TEST(CNumEdit, TypingADigitInsideTheNumberIsKept)
{
    CNumEdit edit;
    edit.SetLimits(32, 1500);
    edit.SetNumber(118);
    edit.setCursorPosition(2);  // "11|8"
    QTest::keyClick(&edit, Qt::Key_0);
    EXPECT_EQ(edit.text(), "1108KBPS");
    EXPECT_FLOAT_EQ(edit.GetNumber(), 1108);
    // Past the upper limit: undone.
    edit.setCursorPosition(1);
    // The 5 would go after the first digit and give 15108, above 1500.
    QTest::keyClick(&edit, Qt::Key_5);
    EXPECT_EQ(edit.text(), "1108KBPS");
}

TEST(CNumEdit, DecimalPointTypedCountsDecimals)
{
    CNumEdit edit;
    edit.SetLimits(0, 1500);
    edit.SetNumber(118);
    edit.setCursorPosition(3);
    // The keys arrive one at a time, so the intermediate "118." has to be accepted before the 5
    // can follow.
    QTest::keyClicks(&edit, ".5");
    EXPECT_EQ(edit.text(), "118.5KBPS");
    EXPECT_EQ(edit.Decimals(), 1);
    edit.SetNumber(20);
    EXPECT_EQ(edit.text(), "20.0KBPS");
}

TEST(CNumEdit, SpaceIsIgnoredAndDeleteMayEmptyTheText)
{
    CNumEdit edit;
    edit.SetLimits(32, 1500);
    edit.SetNumber(118);
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, Qt::Key_Space);
    EXPECT_EQ(edit.text(), "118KBPS");

    // Backspace that would leave a number below the limits is undone; Delete is not checked.
    edit.SetNumber(50);
    edit.setCursorPosition(2);
    // Removing the 0 would leave 5, which is below 32.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "50KBPS");
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), "");
    EXPECT_FLOAT_EQ(edit.GetNumber(), 0);
}

// A spin control with its edit attached and limits of 32 to 1500. The edit is declared first, so
// it is destroyed after the control that refers to it.
struct SpinFixture : ::testing::Test {
    SpinFixture()
    {
        spin.SetBuddyEdit(&edit);
        spin.SetLimits(32, 1500);
    }
    CNumEdit edit;
    CNumSpinCtrl spin;
};

TEST_F(SpinFixture, BuddyStartsAtZeroAndTakesNumbers)
{
    CNumEdit fresh;
    CNumSpinCtrl other;
    // Attaching alone writes a zero into an empty edit.
    other.SetBuddyEdit(&fresh);
    EXPECT_EQ(fresh.text(), "0KBPS");
    EXPECT_TRUE(spin.SetNumber(118));
    EXPECT_EQ(edit.text(), "118KBPS");
    EXPECT_FLOAT_EQ(spin.GetNumber(), 118);
    EXPECT_FALSE(spin.SetNumber(10));
}

TEST_F(SpinFixture, ArrowClickAtTheUpperLimitStaysThere)
{
    spin.SetNumber(1500);
    // The arrows are child widgets found by their object names, so renaming them breaks this
    // lookup.
    auto* up = spin.findChild<QWidget*>("upArrow");
    ASSERT_NE(up, nullptr);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(edit.text(), "1500KBPS");
    auto* down = spin.findChild<QWidget*>("downArrow");
    // The click at the limit must not be remembered: one step down gives 1499 at once.
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(edit.text(), "1499KBPS");
}

TEST_F(SpinFixture, ArrowKeysInTheEditStep)
{
    spin.SetNumber(118);
    // The keys go to the edit, not to the spin control, and still step the number.
    QTest::keyClick(&edit, Qt::Key_Up);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.text(), "120KBPS");
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.text(), "119KBPS");
}

TEST_F(SpinFixture, LongRunsOfStepsNeverStallOnTheNativeRange)
{
    // The control's own range is 0 … 1000; a thousand steps one way must all reach the edit.
    spin.SetNumber(32);
    // 32 + 1200 = 1232 stays below the limit of 1500, so a shortfall could only come from lost
    // steps, not from clamping.
    for (int i = 0; i < 1200; ++i)
        spin.Step(1);
    EXPECT_EQ(edit.text(), "1232KBPS");
    for (int i = 0; i < 1200; ++i)
        spin.Step(-1);
    EXPECT_EQ(edit.text(), "32KBPS");
}

}  // namespace
}  // namespace velmora
