/*
 * Drives the image button through its public calls and through synthetic events, and checks the
 * image it would draw as well as the signals it sends. Small two-colour images make the state
 * readable from a single pixel: a corner shows the keyed frame and the centre shows which of the
 * three images was picked. The menu test runs through a nested event loop, so its key presses are
 * queued before the click.
 */
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "widgets/image_button.h"

namespace velmora {
namespace {

// The coloured part covers pixels 2 to 7 both ways, so (0, 0) is always frame and (5, 5) always
// colour.
QImage filled(QColor colour, QColor key)
{
    // A 10×10 image of one colour with a frame in the transparent colour.
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(key);
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x)
            image.setPixelColor(x, y, colour);
    return image;
}

TEST(CImageButton, TransparentColourIsKeyedOut)
{
    const QColor magenta(255, 0, 255);
    CImageButton button;
    ASSERT_TRUE(button.SetStateBitmaps(
        filled(Qt::red, magenta), magenta, filled(Qt::green, magenta), magenta, filled(Qt::blue, magenta), magenta));
    // Neither down nor hovered, the button picks the normal image, which is the second pair of
    // arguments.
    const QImage normal = button.CurrentImage().toImage();
    EXPECT_EQ(normal.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(normal.pixelColor(5, 5), QColor(Qt::green));
}

TEST(CImageButton, StateChoosesTheImage)
{
    const QColor blue(0, 0, 255);
    CImageButton button;
    button.SetStateBitmaps(filled(Qt::red, blue), blue, filled(Qt::green, blue), blue, filled(Qt::yellow, blue), blue);
    button.resize(30, 30);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    auto centre = [&] { return button.CurrentImage().toImage().pixelColor(5, 5); };
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);  // wherever the pointer starts
    EXPECT_EQ(centre(), QColor(Qt::green));
    // The events are sent directly, so the hover state does not depend on where the real pointer
    // is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.IsOver());
    EXPECT_EQ(centre(), QColor(Qt::red));
    // Still hovered here: the pressed image takes precedence over the hover one.
    button.setDown(true);
    EXPECT_EQ(centre(), QColor(Qt::yellow));
    button.setDown(false);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.IsOver());
    EXPECT_EQ(centre(), QColor(Qt::green));
}

TEST(CImageButton, UnloadableImagesLeaveNoImage)
{
    CImageButton button;
    EXPECT_FALSE(button.SetIconImage(QString("/nonexistent/icon.png")));
    EXPECT_TRUE(button.CurrentImage().isNull());
    // A missing pressed image: the normal one still shows, the call reports the loss.
    EXPECT_FALSE(button.SetStateBitmaps(
        filled(Qt::red, Qt::blue), Qt::blue, filled(Qt::green, Qt::blue), Qt::blue, QImage(), Qt::blue));
    EXPECT_FALSE(button.CurrentImage().isNull());
}

TEST(CImageButton, MenuChoiceComesBackAsCommand)
{
    QWidget window;
    CImageButton button(&window);
    button.setText("...");
    QMenu menu(&window);
    for (int id : {32772, 32773, 32774, 32775})
        menu.addAction(QString::number(id))->setData(id);
    button.AttachMenu(&menu);
    button.SetMenuCallback(7);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QSignalSpy commands(&button, &CImageButton::menuCommand);
    QSignalSpy opening(&button, &CImageButton::menuOpening);
    bool wasDown = false;
    // click() does not return until the menu closes, so the key press is queued first and runs
    // inside the menu's own event loop. There the button must still be held down.
    QTimer::singleShot(0, &menu, [&] {
        wasDown = button.isDown();
        menu.setActiveAction(menu.actions().at(1));
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    button.click();
    EXPECT_TRUE(wasDown);
    EXPECT_FALSE(button.isDown());
    ASSERT_EQ(opening.count(), 1);
    EXPECT_EQ(opening[0][0].toInt(), 7);
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands[0][0].toInt(), 32773);

    // Closing the menu without a choice sends nothing.
    QTimer::singleShot(0, &menu, [&] { QTest::keyClick(&menu, Qt::Key_Escape); });
    button.click();
    EXPECT_EQ(commands.count(), 1);
}

}  // namespace
}  // namespace velmora
