// The program in Spanish: the translation is found from the locale, and the main window keeps no
// English text in its labels and buttons, nor text its controls cut off.
#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <map>

#include "app/main_dialog.h"
#include "app/translations.h"
#include "platform/app_paths.h"
#include "tests/support/answering_prompts.h"
#include "ui_main_dialog.h"

namespace velmora {
namespace {

struct TranslationFixture : ::testing::Test {
    TranslationFixture() { setDataFolder(data.path()); }
    ~TranslationFixture() override
    {
        installTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
        setDataFolder(QString());
    }

    QTemporaryDir data;
    test::AnsweringPrompts answers;
};

// What a user reads on each label and button of a shown main window: its text and its tooltip,
// by the control's name.
std::map<QString, QString> MainWindowTexts()
{
    MainDialog window;
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::map<QString, QString> texts;
    const auto keep = [&texts](const QWidget* control, const QString& text) {
        if (!control->isVisible() || control->objectName().isEmpty())
            return;
        texts[control->objectName()] = text;
        texts[control->objectName() + QStringLiteral(" tooltip")] = control->toolTip();
    };
    for (const QLabel* label : window.findChildren<QLabel*>())
        keep(label, label->text());
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        keep(button, button->text());
    return texts;
}

TEST_F(TranslationFixture, SpanishIsFoundFromTheLocaleAndOtherLanguagesKeepTheSourceTexts)
{
    EXPECT_TRUE(installTranslations(QLocale(QLocale::Spanish, QLocale::Spain)));
    EXPECT_EQ(QCoreApplication::translate("velmora::BatchRun", "Mission accomplished!"), "¡Misión cumplida!");
    // A country without a file of its own takes the language's.
    EXPECT_TRUE(installTranslations(QLocale(QLocale::Spanish, QLocale::Mexico)));
    EXPECT_EQ(QCoreApplication::translate("velmora::BatchRun", "Skip"), "Omitir");

    EXPECT_FALSE(installTranslations(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(QCoreApplication::translate("velmora::BatchRun", "Mission accomplished!"), "Mission accomplished!");
    EXPECT_FALSE(installTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_EQ(QCoreApplication::translate("velmora::BatchRun", "Skip"), "Skip");
}

TEST_F(TranslationFixture, TheMainWindowInSpanishHasNoEnglishLabelOrButtonLeftAndNoTextCutOff)
{
    const std::map<QString, QString> english = MainWindowTexts();
    ASSERT_TRUE(installTranslations(QLocale(QLocale::Spanish, QLocale::Spain)));
    const std::map<QString, QString> spanish = MainWindowTexts();

    // Names and numbers read the same in both languages: a text counts when it holds a word.
    const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    int words = 0;
    for (const auto& [control, text] : english) {
        if (!word.match(text).hasMatch())
            continue;
        ++words;
        ASSERT_EQ(spanish.count(control), 1u) << control.toStdString();
        EXPECT_NE(spanish.at(control), text) << control.toStdString() << " still reads \"" << text.toStdString() << '"';
    }
    EXPECT_GE(words, 25) << "the window's labels, buttons and tooltips were all seen";

    // The longer Spanish texts still fit their controls at the window's default size.
    MainDialog window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisible() && !label->wordWrap()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisible() && !button->text().isEmpty()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
    }
    EXPECT_TRUE(window.ui().startButton->toolTip().startsWith("Empezar (")) << window.ui().startButton->toolTip().toStdString();
}

}  // namespace
}  // namespace velmora
