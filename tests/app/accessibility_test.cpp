// The windows as a screen reader finds them, through Qt's accessibility interface: every control
// a person can reach says what it is, and nothing hidden is offered.
#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/about_dialog.h"
#include "app/advanced_settings_dialog.h"
#include "app/main_dialog.h"
#include "platform/app_paths.h"
#include "widgets/image_button.h"
#include "tests/support/answering_prompts.h"

namespace velmora {
namespace {

// Picks the roles that must carry a name. Roles outside the list, such as plain text, fall to
// default and are walked through without being counted.
bool TakesInput(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Dial:
        return true;
    default:
        return false;
    }
}

struct Findings {
    std::vector<std::string> unnamed;  // controls that take input and say nothing
    std::vector<std::string> hidden;   // controls offered though they are not on the screen
    int controls = 0;
};

std::string Describe(QAccessibleInterface* iface)
{
    // An interface may have no QObject behind it, as the cells of an item view do; the name is
    // then "?" and just the role number tells it apart.
    const QObject* object = iface->object();
    return (object ? object->objectName().toStdString() : std::string("?")) + " (role " +
        std::to_string(static_cast<int>(iface->role())) + ")";
}

// Goes down the tree depth first and adds to the same Findings at each level. The starting
// interface itself is not judged, just what lies below it.
void Walk(QAccessibleInterface* iface, Findings& found)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        // A child that reports itself invisible is dropped together with everything under it: a
        // screen reader is told to pass it by, so it needs no name.
        if (!child || child->state().invisible)
            continue;
        // The child has not called itself invisible, so a widget that is not on the screen is
        // being offered wrongly. The cast gives null for a child without a widget, which passes
        // this check.
        if (const auto* widget = qobject_cast<const QWidget*>(child->object()); widget && !widget->isVisible())
            found.hidden.push_back(Describe(child));
        if (TakesInput(child->role())) {
            ++found.controls;
            // A name made of blanks counts as none, since trimmed() leaves it empty.
            if (child->text(QAccessible::Name).trimmed().isEmpty())
                found.unnamed.push_back(Describe(child));
        }
        Walk(child, found);
    }
}

// atLeast keeps the test from passing on an empty walk: with no controls found both lists would be
// empty and nothing would fail.
void ExpectEveryControlNamed(QWidget* window, int atLeast)
{
    // Shown before the walk because the children of an unshown window are not visible, and Walk()
    // would skip them.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    ASSERT_NE(root, nullptr);
    Findings found;
    Walk(root, found);
    EXPECT_GE(found.controls, atLeast) << "the walk reached the window's controls";
    for (const std::string& control : found.unnamed)
        ADD_FAILURE() << "no name: " << control;
    for (const std::string& control : found.hidden)
        ADD_FAILURE() << "hidden but offered: " << control;
}

// The data folder moves to a temporary one before a test body builds its window, and back after
// the window is gone, since the windows are locals of the tests.
struct AccessibilityFixture : ::testing::Test {
    AccessibilityFixture() { setDataFolder(data.path()); }
    ~AccessibilityFixture() override { setDataFolder(QString()); }
    QTemporaryDir data;
    test::AnsweringPrompts answers;
};

TEST_F(AccessibilityFixture, EveryControlOfTheMainWindowHasANameAndNothingHiddenIsOffered)
{
    MainDialog window;
    ExpectEveryControlNamed(&window, 30);
}

TEST_F(AccessibilityFixture, EveryControlOfTheDialogsHasAName)
{
    AboutDialog about(nullptr);
    ExpectEveryControlNamed(&about, 1);
    AdvancedSettingsDialog advanced(false, 1, false, nullptr);
    ExpectEveryControlNamed(&advanced, 3);
}

// The keyboard's place shows on every image button that takes the focus: the button looks
// different with the focus than without it.
TEST_F(AccessibilityFixture, EveryImageButtonThatTakesTheFocusShowsIt)
{
    MainDialog window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int buttons = 0;
    for (CImageButton* button : window.findChildren<CImageButton*>()) {
        if (!button->isVisible() || !(button->focusPolicy() & Qt::TabFocus))
            continue;
        ++buttons;
        // The window may have given this button the focus already; without clearing it both
        // pictures would show the mark and compare equal.
        button->clearFocus();
        const QImage without = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }, 2000)) << button->objectName().toStdString();
        const QImage with = button->grab().toImage();
        EXPECT_NE(with, without) << button->objectName().toStdString() << " shows no focus mark";
    }
    EXPECT_GE(buttons, 10);
}

// Tab alone reaches every control a person can use, each showing that it has the keyboard.
TEST_F(AccessibilityFixture, TabReachesEveryControlAndEachShowsItsFocus)
{
    MainDialog window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::vector<QWidget*> expected;
    // A control with a focus proxy hands the focus on, so focusWidget() would not name it and it
    // cannot be expected here.
    for (QWidget* control : window.findChildren<QWidget*>())
        if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) &&
            !control->focusProxy())
            expected.push_back(control);
    ASSERT_GE(expected.size(), 25u);

    std::vector<QWidget*> reached;
    expected.front()->setFocus(Qt::TabFocusReason);
    // Ends at the first control met twice. The bound, 50 steps for 25 controls, leaves room for a
    // round that also stops at controls not expected.
    for (size_t step = 0; step < expected.size() * 2; ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (std::find(reached.begin(), reached.end(), focused) != reached.end())
            break;  // round the window once
        reached.push_back(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    for (QWidget* control : expected)
        EXPECT_NE(std::find(reached.begin(), reached.end(), control), reached.end())
            << control->objectName().toStdString() << " is not reached by Tab";

    // The focus mark: each control looks different while it has the keyboard.
    for (QWidget* control : reached) {
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }, 2000));
        const QImage with = control->grab().toImage();
        // The focus needs somewhere else to go: the first control gives it to the last one, the
        // others give it to the first.
        QWidget* other = control == reached.front() ? reached.back() : reached.front();
        other->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }, 2000));
        EXPECT_NE(control->grab().toImage(), with) << control->objectName().toStdString() << " shows no focus mark";
    }
}

}  // namespace
}  // namespace velmora
