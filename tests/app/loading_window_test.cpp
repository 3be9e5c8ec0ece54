/*
 * Checks that a loading window disables its owner while shown and gives it back both when hidden
 * and when destroyed.
 */
#include <QLabel>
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
    // After hide() there is no window to ask for, so the label found above is not touched past
    // this point.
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
    auto loading = std::make_unique<LoadingWindow>(&owner);
    loading->show();
    EXPECT_FALSE(owner.isEnabled());
    // There is no hide() before this: the destructor alone has to enable the owner again, or it
    // would stay dead to the user.
    loading.reset();
    EXPECT_TRUE(owner.isEnabled());
}

}  // namespace
}  // namespace velmora
