// The two-thumb range slider driven with real mouse and key events.
#include "preview/range_slider.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmora {
namespace {

// One RANGE_CHANGING as the receiver saw it, with the selection at that moment.
struct Changing {
    int part;
    double left;
    double right;
};

class RangeSliderTest : public ::testing::Test {
protected:
    // 118 x 12 pixels: thumbs of 9 pixels and a track of exactly 100 pixels, so that with bounds
    // [0, 100] one pixel is one unit.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(160, 40);
        slider = new CRangeSlider(window.get());
        slider->setGeometry(10, 10, 118, 12);
        QObject::connect(slider, &CRangeSlider::rangeChanging, [this](int part) {
            double l, r;
            slider->GetSelection(l, r);
            changing.push_back({part, l, r});
        });
        QObject::connect(slider, &CRangeSlider::rangeChanged, [this] { ++changed; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void Select(double bl, double br, double l, double r)
    {
        slider->SetBounds(bl, br);
        slider->SetSelection(l, r);
        slider->repaint();  // the thumb boxes for hit-testing come from the last paint
        changing.clear();
        changed = 0;
    }

    void ExpectSelection(double l, double r)
    {
        double gl, gr;
        slider->GetSelection(gl, gr);
        EXPECT_DOUBLE_EQ(gl, l);
        EXPECT_DOUBLE_EQ(gr, r);
    }

    std::vector<int> Parts() const
    {
        std::vector<int> parts;
        for (const auto& c : changing)
            parts.push_back(c.part);
        return parts;
    }

    static QPoint Centre(const QRect& box)
    {
        return QPoint((2 * box.x() + box.width()) / 2, (2 * box.y() + box.height()) / 2);
    }

    std::unique_ptr<QWidget> window;
    CRangeSlider* slider = nullptr;
    std::vector<Changing> changing;
    int changed = 0;
};

TEST_F(RangeSliderTest, SetBoundsOrdersTheEnds)
{
    slider->SetBounds(10, 0);
    EXPECT_DOUBLE_EQ(slider->Min(), 0.0);
    EXPECT_DOUBLE_EQ(slider->Max(), 10.0);
}

TEST_F(RangeSliderTest, SetSelectionCorrectionsAndTheirNotifications)
{
    struct Case {
        double l, r;
        std::vector<int> parts;
        double wantL, wantR;
    };
    const std::vector<Case> cases = {
        {-5, 3, {0}, 0, 3},       // left below min
        {4, 12, {1}, 4, 10},      // right above max
        {7, 2, {}, 7, 2},         // reversed inside the bounds stays as it is
        {-5, -2, {0, 1}, 0, 0},   // both below: right follows the corrected left
        {12, 15, {1, 0}, 10, 10}  // both above: left follows the corrected right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "SetSelection(" << c.l << ", " << c.r << ")");
        Select(0, 10, 5, 5);
        slider->SetSelection(c.l, c.r);
        EXPECT_EQ(Parts(), c.parts);
        ExpectSelection(c.wantL, c.wantR);
        EXPECT_EQ(changed, 0);
    }
    // Delivered synchronously: the first notification sees left already corrected, right not yet.
    Select(0, 10, 5, 5);
    slider->SetSelection(-5, -2);
    ASSERT_EQ(changing.size(), 2u);
    EXPECT_DOUBLE_EQ(changing[0].left, 0.0);
    EXPECT_DOUBLE_EQ(changing[0].right, -2.0);
    EXPECT_DOUBLE_EQ(changing[1].right, 0.0);
}

TEST_F(RangeSliderTest, TwelvePixelControlHasNinePixelThumbsAndPaintsAsDescribed)
{
    Select(0, 100, 20, 60);
    EXPECT_EQ(slider->ThumbWidth(), 9);
    EXPECT_EQ(slider->TrackLength(), 100);
    // Left thumb box: the thumb (20..28) moved in by 1 at left/top and 2 at right/bottom.
    EXPECT_EQ(slider->LeftThumbBox(), QRect(21, 1, 6, 9));
    EXPECT_EQ(slider->RightThumbBox(), QRect(70, 1, 6, 9));

    const QImage img = slider->grab().toImage();
    const QRgb gray = qRgb(128, 128, 128);
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    const QPalette& pal = slider->palette();
    EXPECT_EQ(img.pixel(5, 6), gray);                                // track before the left thumb
    EXPECT_EQ(img.pixel(100, 6), gray);                              // track after the right thumb
    EXPECT_EQ(img.pixel(0, 0), black);                               // track outline
    EXPECT_EQ(img.pixel(20, 6), black);                              // left thumb outline
    EXPECT_EQ(img.pixel(23, 6), black);                              // left triangle at (x1 + A/3, h/2)
    EXPECT_EQ(img.pixel(25, 2), pal.color(QPalette::Button).rgb());  // thumb face
    EXPECT_EQ(img.pixel(21, 2), pal.color(QPalette::Light).rgb());   // raised edge, lit side
    EXPECT_EQ(img.pixel(27, 5), pal.color(QPalette::Dark).rgb());    // raised edge, shadow side
    EXPECT_EQ(img.pixel(75, 6), black);                              // right triangle at (x2 + A + 2A/3, h/2)
    EXPECT_EQ(img.pixel(29, 6), gray);                               // the selection starts at x1 + A + 1
    EXPECT_EQ(img.pixel(30, 1), white);
    EXPECT_EQ(img.pixel(68, 10), white);
}

TEST_F(RangeSliderTest, FocusRectangleAppearsWithTheFocus)
{
    Select(0, 100, 0, 100);
    slider->clearFocus();
    slider->repaint();
    const QImage without = slider->grab().toImage();
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(60, 6));
    ASSERT_TRUE(slider->hasFocus());
    slider->repaint();
    const QImage with = slider->grab().toImage();
    // Focus rectangle: the selection (x 10..108, y 1..10) moved in by 3 pixels.
    int changedPixels = 0;
    for (int x = 13; x <= 105; ++x)
        changedPixels += with.pixel(x, 4) != without.pixel(x, 4);
    EXPECT_GT(changedPixels, 20);
    EXPECT_EQ(with.pixel(60, 6), qRgb(255, 255, 255));  // inside stays white
}

TEST_F(RangeSliderTest, DraggingTheLeftThumbStopsAtTheRightThumb)
{
    Select(0, 100, 20, 60);
    const QPoint grip = Centre(slider->LeftThumbBox());  // (24, 5): offset 0
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(slider, QPoint(34, 5));
    ExpectSelection(30, 60);  // left = (p - A/2) per pixel
    QTest::mouseMove(slider, QPoint(95, 5));
    ExpectSelection(60, 60);
    QTest::mouseMove(slider, QPoint(-50, 5));  // outside the control, still dragged
    ExpectSelection(0, 60);
    EXPECT_EQ(Parts(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(changed, 0);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(-50, 5));
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(slider->IsDragging());
}

TEST_F(RangeSliderTest, DraggingTheRightThumbStopsAtTheLeftThumbAndTheEnd)
{
    Select(0, 100, 20, 60);
    const QPoint grip = Centre(slider->RightThumbBox());  // (73, 5)
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(slider, QPoint(53, 5));
    ExpectSelection(20, 40);  // right = (p - 3A/2) per pixel
    QTest::mouseMove(slider, QPoint(10, 5));
    ExpectSelection(20, 20);
    QTest::mouseMove(slider, QPoint(400, 5));
    ExpectSelection(20, 100);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(400, 5));
    EXPECT_EQ(Parts(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(changed, 1);
}

TEST_F(RangeSliderTest, DraggingTheSelectionAgainstEitherEndKeepsItsWidth)
{
    Select(0, 100, 20, 60);
    // Middle box: from one pixel after the left thumb box to one before the right one.
    const QPoint grip((28 + 69) / 2, 6);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, grip);
    // The grip's centre is one pixel left of the selection's centre (40 + A), so the first move
    // shifts by one pixel less.
    QTest::mouseMove(slider, grip + QPoint(10, 0));
    ExpectSelection(29, 69);
    QTest::mouseMove(slider, QPoint(-500, 6));
    ExpectSelection(0, 40);
    QTest::mouseMove(slider, QPoint(1000, 6));
    ExpectSelection(60, 100);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(1000, 6));
    EXPECT_EQ(Parts(), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(changed, 1);
}

TEST_F(RangeSliderTest, ClickOutsideThumbsAndSelectionStartsNoDrag)
{
    Select(0, 100, 20, 60);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 6));
    EXPECT_FALSE(slider->IsDragging());
    QTest::mouseMove(slider, QPoint(50, 6));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(50, 6));
    ExpectSelection(20, 60);
    EXPECT_TRUE(changing.empty());
    EXPECT_EQ(changed, 0);
}

TEST_F(RangeSliderTest, ArrowKeys)
{
    struct Case {
        const char* name;
        double l, r;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        double wantL, wantR;
        std::vector<int> parts;
    };
    const std::vector<Case> cases = {
        {"Right moves the selection", 20, 60, Qt::Key_Right, Qt::NoModifier, 21, 61, {2}},
        {"Left moves the selection", 20, 60, Qt::Key_Left, Qt::NoModifier, 19, 59, {2}},
        {"Left at pixel 0 changes nothing", 0, 50, Qt::Key_Left, Qt::NoModifier, 0, 50, {2}},
        {"Right at the end changes nothing", 50, 100, Qt::Key_Right, Qt::NoModifier, 50, 100, {2}},
        {"Shift+Left moves only the right thumb", 20, 60, Qt::Key_Left, Qt::ShiftModifier, 20, 59, {0}},
        {"Shift+Right moves only the right thumb", 20, 60, Qt::Key_Right, Qt::ShiftModifier, 20, 61, {0}},
        {"Shift+Left passes the left thumb", 20, 20, Qt::Key_Left, Qt::ShiftModifier, 20, 19, {0}},
        {"Ctrl+Left is not the slider's", 20, 60, Qt::Key_Left, Qt::ControlModifier, 20, 60, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(0, 100, c.l, c.r);
        slider->setFocus();
        QTest::keyClick(slider, c.key, c.mods);
        ExpectSelection(c.wantL, c.wantR);
        EXPECT_EQ(Parts(), c.parts);
        EXPECT_EQ(changed, 0);
    }
}

TEST_F(RangeSliderTest, KeyStepIsOnePixelOfValue)
{
    Select(0, 10, 2, 6);  // 0.1 per pixel
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    ExpectSelection(2.1, 6.1);
}

TEST_F(RangeSliderTest, EqualBoundsPutBothThumbsAtTheStartAndIgnoreDrags)
{
    Select(5, 5, 5, 5);
    EXPECT_EQ(slider->LeftThumbBox(), QRect(1, 1, 6, 9));
    EXPECT_EQ(slider->RightThumbBox(), QRect(10, 1, 6, 9));
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(4, 5));
    QTest::mouseMove(slider, QPoint(60, 5));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(60, 5));
    ExpectSelection(5, 5);
    EXPECT_TRUE(changing.empty());
    EXPECT_EQ(changed, 0);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);  // zero step: nothing moves
    ExpectSelection(5, 5);
}

}  // namespace
}  // namespace velmora
