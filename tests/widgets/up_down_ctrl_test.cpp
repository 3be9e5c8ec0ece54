/*
 * Checks an up-down control that keeps its position in an attached line edit: writing to it,
 * reading it back and stepping by arrow or key. The range is 128 to 800 throughout.
 */
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "widgets/up_down_ctrl.h"

namespace velmora {
namespace {

struct UpDownFixture : ::testing::Test {
    UpDownFixture()
    {
        spin.SetBuddy(&edit);
        spin.SetRange(128, 800);
    }
    QLineEdit edit;
    CUpDownCtrl spin;
};

TEST_F(UpDownFixture, SetPosWritesTheBuddyClamped)
{
    spin.SetPos(176);
    EXPECT_EQ(edit.text(), "176");
    spin.SetPos(5000);
    EXPECT_EQ(edit.text(), "800");
    EXPECT_EQ(spin.GetPos(), 800);
}

TEST_F(UpDownFixture, GetPosReadsTheBuddyOrKeepsTheLastValidPosition)
{
    // The order of the rows matters: 320 becomes the last valid position, and each bad or
    // out-of-range text after it must still give 320. Spaces around a number are accepted.
    const struct {
        const char* text;
        int pos;
    } cases[] = {{"320", 320}, {"abc", 320}, {"", 320}, {"900", 320}, {"12", 320}, {" 200 ", 200}};
    spin.SetPos(176);
    for (const auto& c : cases) {
        edit.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(spin.GetPos(), c.pos) << c.text;
    }
}

TEST_F(UpDownFixture, ArrowsStepWithinTheRange)
{
    QSignalSpy moved(&spin, &CUpDownCtrl::positionChanged);
    spin.SetPos(799);
    QTest::mouseClick(spin.findChild<QWidget*>("upArrow"), Qt::LeftButton);
    QTest::mouseClick(spin.findChild<QWidget*>("upArrow"), Qt::LeftButton);
    EXPECT_EQ(edit.text(), "800");
    // SetPos and two clicks together give one signal: the first click moves 799 to 800, the second
    // changes nothing.
    EXPECT_EQ(moved.count(), 1);
    edit.setText("300");  // typed: the next step starts from it
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.text(), "299");
}

}  // namespace
}  // namespace velmora
