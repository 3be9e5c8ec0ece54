/*
 * Checks how the link label pairs its text with its address, sizes itself, and reacts to a click.
 * A catcher for the https scheme receives the address in place of a browser, so it must exist
 * before the click. Colours and the visited mark are read back from the label.
 */
#include <QDesktopServices>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "widgets/link_label.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/url_catcher.h"

namespace velmora {
namespace {

TEST(CLinkLabel, AttachingTakesTheTextAsAddressOrShowsTheAddress)
{
    CLinkLabel bare;
    bare.setText("Home page");
    bare.Attach();
    EXPECT_EQ(bare.Address(), "Home page");
    EXPECT_EQ(bare.toolTip(), "Home page");

    CLinkLabel blank;
    blank.SetAddress("https://example.org/");
    blank.Attach();
    EXPECT_EQ(blank.text(), "https://example.org/");
}

TEST(CLinkLabel, FitsItsText)
{
    CLinkLabel label;
    label.setText("Technical support");
    label.Attach();
    const QSize before = label.size();
    label.setText("Technical support and more");
    // Setting the address makes the label measure its text again, which picks up the longer text
    // set just before.
    label.SetAddress("https://example.org/");
    EXPECT_GT(label.width(), before.width());
    EXPECT_EQ(label.height(), before.height());
}

TEST(CLinkLabel, ClickOpensTheAddressAndMarksItVisited)
{
    test::UrlCatcher catcher("https");
    test::AnsweringPrompts answers;
    CLinkLabel label;
    label.setText("Home page");
    label.SetAddress("https://example.org/home");
    // Showing the label also attaches it, but text and address are both set already, so neither is
    // replaced.
    label.show();
    EXPECT_EQ(label.CurrentColour(), QColor(0, 0, 238));
    QSignalSpy opened(&label, &CLinkLabel::linkOpened);
    QTest::mouseClick(&label, Qt::LeftButton);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl("https://example.org/home"));
    EXPECT_TRUE(label.IsVisited());
    EXPECT_EQ(label.CurrentColour(), QColor(85, 26, 139));
    EXPECT_TRUE(answers.messages.isEmpty());
    ASSERT_EQ(opened.count(), 1);
    // Results above 32 mean success; 32 and below are error codes.
    EXPECT_GT(opened[0][0].toInt(), 32);
}

TEST(CLinkLabel, EmptyAddressOpensNothing)
{
    test::UrlCatcher catcher("https");
    CLinkLabel label;
    // Attaching while text and address are both empty uses up the one-time pairing, so the text
    // set later is not taken as the address.
    label.Attach();
    label.SetAddress(QString());
    label.setText("Home page");
    QSignalSpy opened(&label, &CLinkLabel::linkOpened);
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(opened.count(), 0);
    EXPECT_TRUE(catcher.opened.isEmpty());
    EXPECT_FALSE(label.IsVisited());
}

TEST(CLinkLabel, ErrorTexts)
{
    EXPECT_EQ(CLinkLabel::ErrorText(2), "The specified file was not found.");
    EXPECT_EQ(CLinkLabel::ErrorText(31), "There is no application associated\nwith the given filename extension.");
    EXPECT_EQ(CLinkLabel::ErrorText(26), "A sharing violation occurred. ");
    // 77 has no text of its own, so the number goes into the general message.
    EXPECT_EQ(CLinkLabel::ErrorText(77), "Unknown Error (77) occurred.");
}

}  // namespace
}  // namespace velmora
