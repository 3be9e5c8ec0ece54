// At scale 2 on a 1280 x 1024 screen the window fits, Start is in view, and the size kept from a
// run at scale 1 is neither lost nor replaced by the one the small screen forced.
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "app/main_dialog.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "settings/settings_file.h"
#include "ui_main_dialog.h"

namespace velmora {
namespace {

struct ScaleTwo : ::testing::Test {
    ScaleTwo() { setDataFolder(data.path()); }
    ~ScaleTwo() override { setDataFolder(QString()); }

    static QSize KeptSize()
    {
        return {ini::readInt(settingsFilePath(), QStringLiteral("Window Size"), QStringLiteral("Width"), 0),
            ini::readInt(settingsFilePath(), QStringLiteral("Window Size"), QStringLiteral("Height"), 0)};
    }
    static void KeepSize(QSize size)
    {
        ini::FileEdit edit(settingsFilePath());
        edit.writeInt(QStringLiteral("Window Size"), QStringLiteral("Width"), size.width());
        edit.writeInt(QStringLiteral("Window Size"), QStringLiteral("Height"), size.height());
        ASSERT_TRUE(edit.save());
    }
    static void ExpectFitsWithStartInView(MainDialog& window)
    {
        const QRect screen = window.screen()->availableGeometry();
        EXPECT_LE(window.width(), screen.width());
        EXPECT_LE(window.height(), screen.height());
        QPushButton* start = window.ui().startButton;
        ASSERT_TRUE(start->isVisible());
        // Wholly in the window and not cut by the scrolled area around it.
        const QRect inWindow(start->mapTo(&window, QPoint(0, 0)), start->size());
        EXPECT_TRUE(window.rect().contains(inWindow)) << inWindow.x() << "," << inWindow.y();
        EXPECT_EQ(start->visibleRegion().boundingRect(), start->rect());
    }

    QTemporaryDir data;
};

TEST_F(ScaleTwo, TheScreenIsSmallInScaledPixels)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(screen->geometry().size(), QSize(640, 512));
    EXPECT_DOUBLE_EQ(screen->devicePixelRatio(), 2.0);
}

TEST_F(ScaleTwo, TheWindowFitsAndStartIsInViewThenBackInPlaceWhenThereIsRoom)
{
    MainDialog window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    ExpectFitsWithStartInView(window);
    // Every other control is still there, by scrolling.
    EXPECT_TRUE(window.ui().contentScroll->verticalScrollBar()->isVisible() ||
        window.ui().contentScroll->horizontalScrollBar()->isVisible());

    // With the room its controls ask for, Start is back beside the settings, as it always was.
    window.resize(window.ui().content->minimumSizeHint().expandedTo(QSize(750, 592)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.ui().contentScroll->verticalScrollBar()->isVisible(); }, 5000));
    QPushButton* start = window.ui().startButton;
    EXPECT_TRUE(window.ui().content->isAncestorOf(start));
    EXPECT_EQ(start->visibleRegion().boundingRect(), start->rect());
}

TEST_F(ScaleTwo, TheKeptSizeIsClampedButNotReplacedUnlessTheUserResizes)
{
    KeepSize({900, 700});  // left so at scale 1 on a large screen
    {
        MainDialog window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ExpectFitsWithStartInView(window);
        static_cast<QDialog&>(window).done(QDialog::Rejected);
    }
    EXPECT_EQ(KeptSize(), QSize(900, 700));

    {
        MainDialog window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.resize(600, 450);  // the user's own choice at this scale
        QApplication::processEvents();
        ExpectFitsWithStartInView(window);
        static_cast<QDialog&>(window).done(QDialog::Rejected);
    }
    EXPECT_EQ(KeptSize(), QSize(600, 450));
}

}  // namespace
}  // namespace velmora
