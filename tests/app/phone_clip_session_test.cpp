// A new user with a portrait phone clip (stored sideways with a quarter-turn display rotation):
// add it, preview it, trim it in the movie editor, convert it. Every picture on the way (row
// thumbnail, preview screen, movie editor frames, converted file) shows the clip upright. With
// VELMORA_SCREENSHOT_DIR set, the window is saved there at each step.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "app/main_dialog.h"
#include "batch/batch_run.h"
#include "platform/app_paths.h"
#include "platform/media/playback_graph.h"
#include "preview/movie_editor_dialog.h"
#include "preview/preview_player.h"
#include "sources/source_list.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/clips/test_clip.h"
#include "tests/support/picture_area.h"
#include "ui_main_dialog.h"
#include "tests/support/next_modal.h"

namespace velmora {
namespace {

// Grey level of a studio-range luma value once shown in full range.
int ShownLevel(int luma) { return (luma - 16) * 255 / 219; }

// Mean grey of each quarter of the region: top left, top right, bottom left, bottom right.
std::array<double, 4> Quarters(const QImage& image, const QRect& region)
{
    std::array<double, 4> means{};
    for (int q = 0; q < 4; ++q) {
        const int cx = region.left() + region.width() * (1 + 2 * (q % 2)) / 4;
        const int cy = region.top() + region.height() * (1 + 2 * (q / 2)) / 4;
        double sum = 0;
        int count = 0;
        for (int y = cy - region.height() / 10; y <= cy + region.height() / 10; ++y)
            for (int x = cx - region.width() / 10; x <= cx + region.width() / 10; ++x, ++count)
                sum += qGray(image.pixel(x, y));
        means[static_cast<size_t>(q)] = sum / count;
    }
    return means;
}

// Whether the region shows the marks where an upright picture has them (nothing asserted: for
// waiting until a screen has drawn the picture).
bool LooksUpright(const QImage& image, const QRect& region)
{
    if (image.isNull())
        return false;
    const QRect shown = test::PictureArea(image.copy(region)).translated(region.topLeft());
    if (shown.isEmpty())
        return false;
    const std::array<double, 4> q = Quarters(image, shown);
    const int marks[4] = {test::kMarkTopLeft, test::kMarkTopRight, test::kMarkBottomLeft, test::kMarkBottomRight};
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(q[i] - ShownLevel(marks[i])) > 25)
            return false;
    return true;
}

// Waits until the widget's picture looks upright (or a while has passed; the check after it
// says what it shows).
void WaitUntilUpright(QWidget* widget, const std::function<QRect()>& region)
{
    static_cast<void>(QTest::qWaitFor([&] { return LooksUpright(widget->grab().toImage(), region()); }, 5000));
}

void ExpectUpright(const QImage& image, const QRect& region, const char* what)
{
    ASSERT_FALSE(image.isNull()) << what;
    // A portrait picture in a landscape box stands between black bands: the quarters are the
    // picture's own.
    const QRect shown = test::PictureArea(image.copy(region)).translated(region.topLeft());
    ASSERT_FALSE(shown.isEmpty()) << what;
    const std::array<double, 4> q = Quarters(image, shown);
    EXPECT_NEAR(q[0], ShownLevel(test::kMarkTopLeft), 25) << what;
    EXPECT_NEAR(q[1], ShownLevel(test::kMarkTopRight), 25) << what;
    EXPECT_NEAR(q[2], ShownLevel(test::kMarkBottomLeft), 25) << what;
    EXPECT_NEAR(q[3], ShownLevel(test::kMarkBottomRight), 25) << what;
}

void SaveShot(QWidget* widget, const char* name)
{
    const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(QString::fromLatin1(name) + ".png"));
}

TEST(PhoneClipSession, PortraitClipStaysUprightFromAddingToTheConvertedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setDataFolder(dir.filePath("data"));
    test::AnsweringPrompts answers;

    test::ClipSpec clip;
    clip.container = "mp4";
    clip.videoCodec = test::hasEncoder("libx264") ? "libx264" : "mpeg4";
    clip.audioCodec = "aac";
    clip.sampleRate = 48000;
    clip.width = 320;  // stored as the sensor sees it
    clip.height = 240;
    clip.durationSec = 6.0;
    clip.rotationDegrees = 90;  // shown 240 x 320, portrait
    clip.orientationMarks = true;
    const QString source = dir.filePath("phone.mp4");
    std::string error;
    ASSERT_EQ(test::makeClip(clip, source.toStdString(), &error), 0) << error;

    {
        MainDialog window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.settings().outputFolder = dir.filePath("out");
        Ui::MainDialog& ui = window.ui();
        // "Add Letterbox to Keep Aspect", as a user wanting no stretched faces would tick it.
        if (!ui.letterboxCheck->isChecked())
            QTest::mouseClick(ui.letterboxCheck, Qt::LeftButton);
        ASSERT_TRUE(ui.letterboxCheck->isChecked());

        // Add: the row says portrait and its thumbnail stands upright.
        answers.files = QStringList{source};
        ui.addFilesButton->click();
        ASSERT_EQ(window.sourceList().count(), 1);
        EXPECT_TRUE(window.sourceList().rowText(0).startsWith("Dimension:240 x 320"))
            << window.sourceList().rowText(0).toStdString();
        const QImage thumbnail = window.sourceList().entries()[0].thumbnail;
        ExpectUpright(thumbnail, thumbnail.rect(), "thumbnail");
        SaveShot(&window, "1_added");

        // Preview: play, then pause; the screen shows the picture upright.
        ui.sourceList->setCurrentItem(ui.sourceList->topLevelItem(0));
        QTest::mouseClick(ui.playButton, Qt::LeftButton);
        ASSERT_EQ(window.previewPlayer().Status(), PreviewPlayer::kPlaying);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ui.positionSlider->value() >= 15; }, 8000));
        QTest::mouseClick(ui.playButton, Qt::LeftButton);
        ASSERT_EQ(window.previewPlayer().Status(), PreviewPlayer::kPaused);
        QWidget* video = window.previewPlayer().Graph()->videoWindow();
        ASSERT_NE(video, nullptr);
        WaitUntilUpright(video, [video] { return video->rect(); });
        ExpectUpright(video->grab().toImage(), video->rect(), "preview screen");
        SaveShot(&window, "2_preview_paused");
        QTest::mouseClick(ui.stopButton, Qt::LeftButton);

        // Trim to 1 s .. 4 s in the movie editor, whose two frames show the picture upright.
        test::OnNextModal([](QWidget* modal) {
            auto* editor = qobject_cast<MovieEditorDialog*>(modal);
            ASSERT_NE(editor, nullptr);
            for (const auto& [name, text] : {std::pair{"startEdit", "00:00:01"}, {"endEdit", "00:00:04"}}) {
                QLineEdit* edit = editor->findChild<QLineEdit*>(name);
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, text);
                QTest::keyClick(edit, Qt::Key_Return);
            }
            for (const char* name : {"startFrame", "endFrame"}) {
                QWidget* frame = editor->findChild<QWidget*>(name);
                ASSERT_NE(frame, nullptr);
                QWidget* picture = frame->findChild<QWidget*>();
                ASSERT_NE(picture, nullptr) << name;
                WaitUntilUpright(picture, [picture] { return picture->rect(); });
                ExpectUpright(picture->grab().toImage(), picture->rect(), name);
            }
            SaveShot(editor, "3_movie_editor");
            QTest::mouseClick(editor->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        });
        ui.editMovieButton->click();
        EXPECT_TRUE(window.sourceList().rowText(0).contains("Start time:00:00:01 <-> End time:00:00:04"))
            << window.sourceList().rowText(0).toStdString();

        // Convert: one finished file, upright between black bands left and right.
        ui.startButton->click();
        EXPECT_EQ(answers.messages, QStringList{"Mission accomplished!"});
        EXPECT_EQ(window.batchRun().lastResults(), std::vector<int>{2});
        SaveShot(&window, "4_converted");
    }
    const QString output = dir.filePath("out/phone.3gp");
    ASSERT_TRUE(QFileInfo::exists(output));
    PlaybackGraph graph;
    ASSERT_EQ(graph.RenderFile(output), kHrOk);
    long width = 0, height = 0;
    ASSERT_EQ(graph.GetVideoSize(&width, &height), kHrOk);
    ReferenceTime duration = 0;
    ASSERT_EQ(graph.GetDuration(&duration), kHrOk);
    EXPECT_NEAR(static_cast<double>(duration) / kUnitsPerSecond, 3.0, 0.15);
    QWidget owner;
    owner.resize(static_cast<int>(width), static_cast<int>(height));
    owner.show();
    ASSERT_EQ(graph.put_Owner(&owner), kHrOk);
    ASSERT_EQ(graph.SetWindowPosition(0, 0, width, height), kHrOk);
    ASSERT_EQ(graph.put_Visible(true), kHrOk);
    ReferenceTime at = kUnitsPerSecond;
    ASSERT_EQ(graph.SetPositions(&at, kAbsolutePositioning), kHrOk);
    graph.StopWhenReady();
    long state = -1;
    graph.GetState(2000, &state);
    // A 240 x 320 picture fitted into the output's height leaves bands at the sides.
    const int pictureWidth = static_cast<int>(height) * 240 / 320;
    const QRect picture((static_cast<int>(width) - pictureWidth) / 2, 0, pictureWidth, static_cast<int>(height));
    WaitUntilUpright(graph.videoWindow(), [picture] { return picture; });
    const QImage converted = graph.videoWindow()->grab().toImage();
    ExpectUpright(converted, picture, "converted file");
    EXPECT_LT(qGray(converted.pixel(2, static_cast<int>(height) / 2)), 20);
    EXPECT_LT(qGray(converted.pixel(static_cast<int>(width) - 3, static_cast<int>(height) / 2)), 20);
    setDataFolder(QString());
}

}  // namespace
}  // namespace velmora
