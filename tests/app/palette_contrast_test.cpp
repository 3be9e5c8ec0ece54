// The window on desktops of every colour: under a light, a dark and a high-contrast desktop
// palette every label, button and list row draws its text at least 4.5:1 against what is behind
// it (the skin keeps its own colours, whatever the desktop's). With VELMORA_SCREENSHOT_DIR set,
// the window is saved there in each palette.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "app/main_dialog.h"
#include "app/skin.h"
#include "platform/app_paths.h"
#include "sources/source_list.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/clips/test_clip.h"
#include "ui_main_dialog.h"

namespace velmora {
namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white; the alpha byte is
// ignored.
double Luminance(QRgb c)
{
    // Undoes the sRGB gamma so that the weighted sum below works on linear light. For 0x2d, 45 /
    // 255 = 0.176 is above the threshold and becomes about 0.026.
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// Symmetric, so callers need not know which colour is the lighter. The result runs from 1 for
// equal colours to 21 for black on white; white on the dark palette's 0x2d grey gives 1.05 /
// 0.076, about 13.8.
double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// In a piece of the screen holding text: the background is its most frequent colour, the text
// the colour that stands farthest from it (the core of the glyphs). Their contrast.
double TextContrast(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    // QRect's bottom() and right() are the last pixels inside, hence <=. The area must lie within
    // the image, which is why callers intersect it first. Forcing alpha to opaque keeps one colour
    // from being counted under two keys.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            most = count;
            background = colour;
        }
    // Contrast of a colour with itself: a region of one colour, where text is invisible, returns 1
    // and fails the 4.5 limit.
    double farthest = 1;
    for (const auto& [colour, count] : counts)
        farthest = std::max(farthest, Contrast(colour, background));
    return farthest;
}

// "light" matches neither branch and gets the default-constructed palette. setColor without a
// group sets the active, inactive and disabled colours alike.
QPalette DesktopPalette(const std::string& kind)
{
    QPalette p;
    if (kind == "dark") {
        p.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
        p.setColor(QPalette::WindowText, Qt::white);
        p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        p.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
        p.setColor(QPalette::ButtonText, Qt::white);
        p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
        p.setColor(QPalette::HighlightedText, Qt::black);
    } else if (kind == "high_contrast") {
        p.setColor(QPalette::Window, Qt::black);
        p.setColor(QPalette::WindowText, Qt::yellow);
        p.setColor(QPalette::Base, Qt::black);
        p.setColor(QPalette::AlternateBase, Qt::black);
        p.setColor(QPalette::Text, Qt::yellow);
        p.setColor(QPalette::Button, Qt::black);
        p.setColor(QPalette::ButtonText, Qt::yellow);
        p.setColor(QPalette::Highlight, Qt::cyan);
        p.setColor(QPalette::HighlightedText, Qt::black);
    }
    return p;
}

// The palette, style sheet and data folder are process-wide, so the destructor puts them back even
// when an ASSERT leaves the test early. Its body runs before the members are destroyed, so the
// data folder is reset while the temporary directory still exists.
class PaletteContrast : public ::testing::TestWithParam<std::string> {
protected:
    PaletteContrast() { setDataFolder(data.path()); }
    ~PaletteContrast() override
    {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QApplication::style()->standardPalette());
        setDataFolder(QString());
    }
    QTemporaryDir data;
    test::AnsweringPrompts answers;
};

TEST_P(PaletteContrast, EveryTextStandsOutFromItsBackground)
{
    QApplication::setPalette(DesktopPalette(GetParam()));  // as the desktop gives it
    ASSERT_TRUE(loadSkin(programFile(QStringLiteral("plumcrest.smf"))));
    QStringList clips;
    for (const char* name : {"a.avi", "b.avi", "c.avi"}) {
        clips << data.filePath(name);
        ASSERT_EQ(test::makeClip(test::presetClip(test::ClipKind::Avi), clips.back().toStdString()), 0);
    }
    MainDialog window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The answer has to be in place before the click, since the count is checked as soon as
    // click() returns.
    answers.files = clips;
    window.ui().addFilesButton->click();
    ASSERT_EQ(window.sourceList().count(), 3);
    QTreeWidget* list = window.ui().sourceList;
    list->setFocus();
    // Selecting the last row leaves row 0 plain and row 1 alternate for the row checks below.
    list->setCurrentItem(list->topLevelItem(2));
    QApplication::processEvents();

    const QImage shot = window.grab().toImage();
    int checked = 0;
    const auto check = [&](QWidget* control, const QString& text) {
        if (!control->isVisible() || text.trimmed().isEmpty())
            return;
        // The control's rectangle in window coordinates, to match the grab of the whole window;
        // the intersection drops any part outside the picture.
        const QRect area(control->mapTo(&window, QPoint(0, 0)), control->size());
        const QRect inside = area.intersected(shot.rect());
        if (inside.width() < 4 || inside.height() < 4)
            return;
        ++checked;
        EXPECT_GE(TextContrast(shot, inside), 4.5) << control->objectName().toStdString() << ": " << text.toStdString();
    };
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->pixmap().isNull())
            check(label, label->text());
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        check(button, button->text());
    // Keeps the test from passing just because the filters in check skipped nearly everything.
    EXPECT_GE(checked, 15);

    // The rows: plain, alternate and selected, each in the text part beside the thumbnail.
    for (int row = 0; row < 3; ++row) {
        // A row may be scrolled out of sight, so each one is brought to the top and the viewport
        // grabbed afresh.
        list->scrollToItem(list->topLevelItem(row), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        const QImage rows = list->viewport()->grab().toImage();
        QRect r = list->visualItemRect(list->topLevelItem(row)).intersected(rows.rect());
        // Moves only the left edge, narrowing the rectangle by 100 pixels; thumbnail colours would
        // otherwise count as background or text.
        r.setLeft(r.left() + 100);
        ASSERT_GT(r.width(), 10);
        EXPECT_GE(TextContrast(rows, r), 4.5) << "row " << row;
    }

    const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        shot.save(QDir(folder).filePath(QStringLiteral("main-window-%1.png").arg(QString::fromStdString(GetParam()))));
}

// The parameter doubles as the test name, which may hold only letters, digits and underscores, and
// must match the strings compared in DesktopPalette.
INSTANTIATE_TEST_SUITE_P(Desktops, PaletteContrast, ::testing::Values("light", "dark", "high_contrast"),
    [](const auto& testInfo) { return testInfo.param; });

}  // namespace
}  // namespace velmora
