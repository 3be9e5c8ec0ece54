/*
 * Checks the texts and links of the about box and the decoder dialog, and the prompt that opens
 * the latter. The expected addresses are read with ReadLink() instead of being written here, so
 * the links file must be readable when the tests run. The last test goes through AppPrompts itself
 * and has to answer a modal dialog from inside its event loop.
 */
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/about_dialog.h"
#include "app/app_prompts.h"
#include "widgets/link_file.h"
#include "widgets/link_label.h"
#include "app/decoder_dialog.h"
#include "settings/settings_file.h"
#include "tests/support/answering_prompts.h"
#include "ui_about_dialog.h"
#include "ui_decoder_dialog.h"

namespace velmora {
namespace {

TEST(AboutDialog, ShowsTheVersionLineAndTheLinksFromTheLinksFile)
{
    test::AnsweringPrompts answers;
    // Set before the dialog is built, and put back further down because the version line belongs
    // to no dialog and would carry over into later tests.
    setVersionLine("Velmora 3GP Video Converter Version 9.9");
    AboutDialog about;
    EXPECT_EQ(about.windowTitle(), "About Velmora 3GP Video Converter");
    EXPECT_EQ(about.ui().versionLabel->text(), "Velmora 3GP Video Converter Version 9.9");
    QString home, support;
    ASSERT_EQ(ReadLink("Home page", home), 0);
    ASSERT_EQ(ReadLink("Support", support), 0);
    EXPECT_EQ(about.ui().homeLink->text(), "Home page");
    EXPECT_EQ(about.ui().homeLink->Address(), home);
    // The name looked up in the links file, "Support", differs from the text shown.
    EXPECT_EQ(about.ui().supportLink->text(), "Technical support");
    EXPECT_EQ(about.ui().supportLink->Address(), support);
    EXPECT_TRUE(answers.messages.isEmpty());
    setVersionLine(builtInVersionLine());

    // The licence the program is given under, as the package and "velmora-engine -L" state it.
    const QString legal = QStringList{about.ui().legalLine1->text(), about.ui().legalLine2->text(),
        about.ui().legalLine3->text(), about.ui().legalLine4->text(), about.ui().legalLine5->text()}
                              .join(' ');
    // The notice is spread over five labels and joined with spaces, so a phrase that runs from one
    // label into the next is still found.
    EXPECT_TRUE(legal.contains("free software")) << legal.toStdString();
    EXPECT_TRUE(legal.contains("GNU General Public License")) << legal.toStdString();
    EXPECT_TRUE(legal.contains("version 2 of the License, or (at your option) any later version")) << legal.toStdString();
    EXPECT_FALSE(legal.contains("penalties")) << legal.toStdString();
}

TEST(DecoderDialog, LinkOpensTheDownloadPageAndKeepsItsText)
{
    test::AnsweringPrompts answers;
    DecoderDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Information");
    QString address;
    ASSERT_EQ(ReadLink("Download decoder", address), 0);
    EXPECT_EQ(dialog.ui().decoderLink->Address(), address);
    EXPECT_EQ(dialog.ui().decoderLink->property("controlId").toInt(), 1071);
    EXPECT_FALSE(dialog.ui().decoderLink->text().isEmpty());
    // show() returns at once, unlike exec(), so the test can go on to click the button itself.
    dialog.show();
    dialog.ui().cancelButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(AppPrompts, DecoderQuestionShowsTheDecoderDialog)
{
    AppPrompts prompts;
    QString title, text, advice;
    // Queued before the call below, because the dialog must be read and closed while that call is
    // still running. The texts are copied out, so the checks afterwards need no dialog.
    QTimer::singleShot(0, [&] {
        // The cast gives null when no decoder dialog is active; the texts then stay empty and the
        // checks fail.
        if (auto* dialog = qobject_cast<DecoderDialog*>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            text = dialog->ui().noDecoderLabel->text();
            advice = dialog->ui().downloadLabel->text() + " " + dialog->ui().decoderLink->Address();
            dialog->ui().okButton->click();
        }
    });
    prompts.showDecoderDialog(nullptr, QStringLiteral("/videos/a.mkv (video: hevc)"));
    EXPECT_EQ(title, "Information");
    // The file and the codec, and advice that fits this system.
    EXPECT_EQ(text, "No decoder on this system for:\n/videos/a.mkv (video: hevc)");
    // Label text and link address were joined above, so it does not matter which of them names the
    // site.
    EXPECT_TRUE(advice.contains("packages.debian.org")) << advice.toStdString();
    EXPECT_FALSE(advice.contains("ffdshow")) << advice.toStdString();
}

}  // namespace
}  // namespace velmora
