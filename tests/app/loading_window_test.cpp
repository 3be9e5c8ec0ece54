/*
 * Checks how a LoadingWindow holds its owner: show() disables the owner and puts up a window of
 * its own, and hide() or destruction enables the owner again. While it is up, setProgress() fills
 * in the count and decides whether Cancel is offered. Cancelling just changes what cancelled()
 * returns; the window stays until hide() is called, and the next show() clears the answer.
 */
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

#include "app/loading_window.h"

namespace velmora {
namespace {

TEST(LoadingWindow, DisablesItsOwnerWhileShown)
{
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    LoadingWindow loading(&owner);
    loading.show();
    ASSERT_NE(loading.window(), nullptr);
    EXPECT_TRUE(loading.window()->isVisible());
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(loading.window()->isEnabled());
    auto* text = loading.window()->findChild<QLabel*>("loadingText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Loading media files,please wait...");
    // Centred over its owner.
    EXPECT_LE((loading.window()->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);

    loading.hide();
    EXPECT_EQ(loading.window(), nullptr);
    EXPECT_TRUE(owner.isEnabled());

    // Shown again: a fresh window each time.
    loading.show();
    EXPECT_FALSE(owner.isEnabled());
    loading.hide();
    EXPECT_TRUE(owner.isEnabled());
}

TEST(LoadingWindow, DestroyingItGivesTheOwnerBack)
{
    QWidget owner;
    owner.show();
    // Held by pointer so the test can destroy it while it is still shown, with no hide() before.
    auto loading = std::make_unique<LoadingWindow>(&owner);
    loading->show();
    EXPECT_FALSE(owner.isEnabled());
    loading.reset();
    EXPECT_TRUE(owner.isEnabled());
}

// Many files: the count and a Cancel that works while the owner is disabled; Escape too.
TEST(LoadingWindow, ShowsHowFarAddingHasComeAndTakesCancel)
{
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    LoadingWindow loading(&owner);
    // Both rounds use the same LoadingWindow, so the second also checks that show() has cleared
    // the first round's cancel. window() is null after hide(), so the button and the label are
    // looked up again in each round.
    for (const bool withEscape : {false, true}) {
        loading.show();
        auto* cancel = loading.window()->findChild<QPushButton*>("cancelButton");
        auto* progress = loading.window()->findChild<QLabel*>("progressText");
        ASSERT_NE(cancel, nullptr);
        ASSERT_NE(progress, nullptr);
        loading.setProgress(0, 1);
        EXPECT_FALSE(cancel->isVisible()) << "one file: nothing to cancel";
        loading.setProgress(12, 300);
        EXPECT_TRUE(cancel->isVisible());
        EXPECT_EQ(progress->text(), "12 of 300 files");
        EXPECT_FALSE(loading.cancelled());
        if (withEscape)
            QTest::keyClick(loading.window(), Qt::Key_Escape);
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
        EXPECT_TRUE(loading.cancelled());
        EXPECT_TRUE(loading.window()->isVisible()) << "up until adding has stopped";
        EXPECT_FALSE(owner.isEnabled());
        loading.hide();
        EXPECT_TRUE(owner.isEnabled());
    }
    loading.show();
    EXPECT_FALSE(loading.cancelled()) << "each adding starts afresh";
    loading.hide();
}

}  // namespace
}  // namespace velmora
