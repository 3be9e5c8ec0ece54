/*
 * Drives the advanced settings dialog through its widgets: each test builds it with two-pass, file
 * number and shutdown values, changes fields, and reads the result and the getters. The file
 * number is checked when OK is pressed; a refused one raises a message and does not accept the
 * dialog. The size limit is not a constructor argument and is set afterwards with
 * setSizeLimitKb(). AnsweringPrompts gathers the messages that the tests count.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "app/advanced_settings_dialog.h"
#include "tests/support/answering_prompts.h"
#include "ui_advanced_settings_dialog.h"

namespace velmora {
namespace {

TEST(AdvancedSettingsDialog, OpensWithTheGivenValues)
{
    // The number is shown with zeros in front up to five digits, so 7 becomes "00007", while a
    // longer one keeps all its digits.
    const struct {
        bool twoPass;
        int fileNumber;
        bool shutDown;
        const char* shown;
    } cases[] = {
        {false, 7, false, "00007"}, {true, 20005, true, "20005"}, {false, 0, true, "00000"},
        {true, 123456, false, "123456"},  // grown past five digits by many runs
    };
    for (const auto& c : cases) {
        AdvancedSettingsDialog dialog(c.twoPass, c.fileNumber, c.shutDown);
        EXPECT_EQ(dialog.ui().twoPassCheck->isChecked(), c.twoPass);
        EXPECT_EQ(dialog.ui().shutdownCheck->isChecked(), c.shutDown);
        EXPECT_EQ(dialog.ui().fileNumberEdit->text(), c.shown);
        // isHidden() tells that the field itself was hidden. isVisible() would be false for every
        // field here, as the dialog is never shown.
        EXPECT_TRUE(dialog.ui().fileNumberEdit->isHidden());
    }
}

TEST(AdvancedSettingsDialog, OkTakesTheCheckMarksAndTheNumber)
{
    test::AnsweringPrompts answers;
    AdvancedSettingsDialog dialog(false, 7, false);
    dialog.ui().twoPassCheck->setChecked(true);
    dialog.ui().shutdownCheck->setChecked(true);
    dialog.ui().okButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.twoPass());
    EXPECT_TRUE(dialog.shutDown());
    // The padded text "00007" has to come back as plain 7.
    EXPECT_EQ(dialog.fileNumber(), 7);
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST(AdvancedSettingsDialog, NumberAboveTheRangeKeepsTheDialogOpen)
{
    test::AnsweringPrompts answers;
    // One above the largest number allowed, so OK refuses it although nobody typed it.
    AdvancedSettingsDialog dialog(true, 100000, false);
    // Needed for the isVisible() checks, which show whether OK closed the dialog.
    dialog.show();
    dialog.ui().shutdownCheck->setChecked(true);
    // The second click shows that a refusal can be repeated: each attempt adds one message, hence
    // the two expected below.
    for (int attempt = 0; attempt < 2; ++attempt) {
        dialog.ui().okButton->click();
        EXPECT_TRUE(dialog.isVisible());
    }
    // ASSERT stops the test here, since the next line reads the first element.
    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(answers.messages[0], "Please enter an integer between 0 and 99999.");
    // The values stay those it was opened with; Cancel alone ends it.
    EXPECT_FALSE(dialog.shutDown());
    dialog.ui().cancelButton->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(AdvancedSettingsDialog, TypedNumberIsCheckedOnOk)
{
    // Spaces around a number and zeros in front are accepted. "-1" is an integer outside the range
    // and gets the range message; "12a" and the empty text are no integers and get the other one.
    // The number is not compared in refused cases.
    const struct {
        const char* typed;
        bool accepted;
        int number;
        const char* message;
    } cases[] = {
        {"00042", true, 42, nullptr},
        {"  99999 ", true, 99999, nullptr},
        {"-1", false, 0, "Please enter an integer between 0 and 99999."},
        {"12a", false, 0, "Please enter an integer."},
        {"", false, 0, "Please enter an integer."},
    };
    for (const auto& c : cases) {
        test::AnsweringPrompts answers;
        AdvancedSettingsDialog dialog(false, 20005, false);
        // setText() stands in for typing, which stops at five characters: "  99999 " has eight and
        // must arrive whole.
        dialog.ui().fileNumberEdit->setText(QString::fromLatin1(c.typed));
        dialog.ui().okButton->click();
        // A new QDialog has the result 0, which is Rejected, so after a refused OK this still
        // differs from Accepted.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.typed;
        if (c.accepted) {
            EXPECT_EQ(dialog.fileNumber(), c.number) << c.typed;
            EXPECT_TRUE(answers.messages.isEmpty());
        } else {
            ASSERT_EQ(answers.messages.size(), 1) << c.typed;
            EXPECT_EQ(answers.messages[0], QString::fromLatin1(c.message)) << c.typed;
        }
    }
}

TEST(AdvancedSettingsDialog, TypingStopsAtFiveCharacters)
{
    AdvancedSettingsDialog dialog(false, 7, false);
    QLineEdit* edit = dialog.ui().fileNumberEdit;
    // Emptied first, because the "00007" it opens with already fills the five places.
    edit->setText(QString());
    // The dialog hides this field, so it is unhidden before it gets key presses.
    edit->show();
    QTest::keyClicks(edit, "1234567");
    EXPECT_EQ(edit->text(), "12345");
}

// The size limit: the box's choices, a custom number of KB, and a custom text that is no size.
TEST(AdvancedSettingsDialog, SizeLimitChoicesAndCustomKilobytes)
{
    // Shared by the three blocks, so the count of one message in the second block also shows that
    // the first raised none.
    test::AnsweringPrompts answers;
    {
        AdvancedSettingsDialog dialog(false, 7, false);
        EXPECT_EQ(dialog.ui().sizeLimitBox->currentText(), "No limit");
        EXPECT_FALSE(dialog.ui().sizeLimitEdit->isEnabled());
        const QStringList texts = {"No limit", "100 KB", "300 KB", "600 KB", "1 MB", "Custom"};
        for (int i = 0; i < texts.size(); ++i)
            EXPECT_EQ(dialog.ui().sizeLimitBox->itemText(i), texts[i]);
        // Changing the index in code does not send activated(), which Qt keeps for a choice by the
        // user, so the test sends it by hand. Index 4 is "1 MB", which counts as 1000 KB, not
        // 1024.
        dialog.ui().sizeLimitBox->setCurrentIndex(4);
        emit dialog.ui().sizeLimitBox->activated(4);
        EXPECT_EQ(dialog.ui().sizeLimitEdit->text(), "1000");
        dialog.ui().okButton->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.sizeLimitKb(), 1000);
    }
    {
        AdvancedSettingsDialog dialog(false, 7, false);
        dialog.setSizeLimitKb(250);  // not one of the choices: shown as custom
        EXPECT_EQ(dialog.ui().sizeLimitBox->currentIndex(), AdvancedSettingsDialog::kCustomSizeLimit);
        EXPECT_TRUE(dialog.ui().sizeLimitEdit->isEnabled());
        EXPECT_EQ(dialog.ui().sizeLimitEdit->text(), "250");
        // An empty custom size is refused on OK. The same dialog is then used again, to show that
        // a corrected value is accepted.
        dialog.ui().sizeLimitEdit->clear();
        dialog.ui().okButton->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_TRUE(answers.messages[0].startsWith("Please enter a size limit"));
        // Real key presses are needed here, as they pass the field's input check: the "x" is
        // dropped and 450 remains.
        QTest::keyClicks(dialog.ui().sizeLimitEdit, "45x0");  // letters are refused
        EXPECT_EQ(dialog.ui().sizeLimitEdit->text(), "450");
        dialog.ui().okButton->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.sizeLimitKb(), 450);
    }
    {
        AdvancedSettingsDialog dialog(false, 7, false);
        // 300 is among the choices, so it is shown by its name and not as custom.
        dialog.setSizeLimitKb(300);
        EXPECT_EQ(dialog.ui().sizeLimitBox->currentText(), "300 KB");
        dialog.ui().sizeLimitBox->setCurrentIndex(0);
        emit dialog.ui().sizeLimitBox->activated(0);
        dialog.ui().okButton->click();
        // Going back to "No limit" is reported as 0, not as the former 300.
        EXPECT_EQ(dialog.sizeLimitKb(), 0);
    }
}

}  // namespace
}  // namespace velmora
