// The "Subtitles" choice of the main window: kept between starts, offering the languages of the
// listed files, telling in each row what is drawn, and leaving a clean file when the subtitles
// cannot be drawn.
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "app/main_dialog.h"
#include "batch/batch_run.h"
#include "engine/job/conversion_job.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "settings/output_settings.h"
#include "sources/source_list.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/clips/subtitled_clip.h"
#include "tests/support/clips/test_clip.h"
#include "ui_main_dialog.h"

namespace velmora {
namespace {

// These tests drive a real main window through its widgets and then check four places: the
// window's settings, the row text of the source list, the arguments of the conversion job and the
// files on disk. Prepared answers stand in for the file dialog, so a click on the add button lists
// a clip without a person. The choice is made in the combo box before the start button is clicked,
// and the job's arguments are read after the run. The cue lasts from 0.1 to 0.4 seconds, inside
// the 0.5 second clips.
const char* const kCue = "1\n00:00:00,100 --> 00:00:00,400\nHELLO\n\n";

// The data folder is redirected before a test body builds its window, so settings are read and
// written under the temporary folder. The destructor's body runs before the members are destroyed,
// so the redirection ends while that folder still exists.
struct SubtitleChoiceTest : ::testing::Test {
    SubtitleChoiceTest() { setDataFolder(dir.filePath("data")); }
    ~SubtitleChoiceTest() override { setDataFolder(QString()); }

    // Moves the box's selection with the arrow keys, as a person does, until it shows `text`.
    static void pick(QComboBox* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        // At most count() key presses, so a text the box lacks ends the loop and fails the check
        // below. That failure returns from this helper only; the calling test goes on.
        for (int i = 0; i < box->count() && box->currentText() != text; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentText(), text);
    }

    std::string burnArgument(MainDialog& window)
    {
        const ArgumentList& args = window.conversionJob().m_args;
        // Stopping one short of the end keeps the read of the following argument in range, even if
        // the flag comes last. An empty result means that no value was passed.
        for (int i = 1; i + 1 < args.Count(); ++i)
            if (std::string(args.At(i)) == "-burnsubs")
                return args.At(i + 1);
        return std::string();
    }

    QTemporaryDir dir;
    test::AnsweringPrompts answers;
};

TEST_F(SubtitleChoiceTest, FileBesideTheVideoIsFoundAgainAfterARestart)
{
    {
        MainDialog window;
        window.show();
        QComboBox* box = window.ui().subtitlesCombo;
        ASSERT_EQ(box->count(), 3);
        EXPECT_EQ(box->currentText(), "Off");  // the first start draws nothing
        pick(box, "File beside the video");
        EXPECT_EQ(window.settings().subtitleChoice, kSubtitleFileBeside);
        window.close();
    }
    // The inner scope has closed and destroyed the first window by now. The default of -1 tells a
    // missing key from a stored choice.
    const QString settingsFile = dir.filePath("data/Settings.ini");
    EXPECT_EQ(ini::readInt(settingsFile, "Subtitles", "Subtitles Choice", -1), kSubtitleFileBeside);

    MainDialog again;
    again.show();
    EXPECT_EQ(again.ui().subtitlesCombo->currentText(), "File beside the video");
    EXPECT_EQ(again.settings().subtitleChoice, kSubtitleFileBeside);
}

TEST_F(SubtitleChoiceTest, ALanguageOfTheListIsOfferedShownAndDrawn)
{
    test::ClipSpec clip = test::presetClip(test::ClipKind::Avi);
    clip.durationSec = 0.5;
    const std::string avi = dir.filePath("plain.avi").toStdString(), srt = dir.filePath("cues.srt").toStdString();
    const QString film = dir.filePath("film.mkv");
    ASSERT_EQ(test::makeClip(clip, avi), 0);
    ASSERT_TRUE(test::writeTextFile(srt, kCue));
    // Both streams hold the same cues and differ in language only: English is stream 0 and Spanish
    // stream 1, hence "0:s:1" below.
    ASSERT_EQ(test::joinSubtitles(avi, {srt, srt}, {"eng", "spa"}, film.toStdString()), 0);

    MainDialog window;
    window.show();
    window.settings().outputFolder = dir.filePath("out/");
    Ui::MainDialog& ui = window.ui();
    answers.files = QStringList{film};
    ui.addFilesButton->click();
    ASSERT_EQ(window.sourceList().count(), 1);
    EXPECT_TRUE(window.sourceList().rowText(0).contains("Subtitles: English (subrip), Spanish (subrip)"));

    pick(ui.subtitlesCombo, "Spanish (spa)");
    EXPECT_EQ(window.settings().subtitleLanguage, "spa");
    EXPECT_TRUE(window.sourceList().rowText(0).contains("Drawn: Spanish (subrip)"));

    ui.startButton->click();
    EXPECT_EQ(window.batchRun().lastResults(), std::vector<int>{2});
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("out/film.3gp")));
    EXPECT_EQ(burnArgument(window), "0:s:1");  // the second subtitle stream
}

// The junk file is written with an explicit length of 7 because its first byte is NUL, where a
// plain C string would end.
TEST_F(SubtitleChoiceTest, SubtitlesThatCannotBeDrawnLeaveACleanFileAndSayWhy)
{
    test::ClipSpec clip = test::presetClip(test::ClipKind::Avi);
    clip.durationSec = 0.5;
    const QString source = dir.filePath("clip.avi");
    ASSERT_EQ(test::makeClip(clip, source.toStdString()), 0);
    // Bytes that are no subtitles at all, under a subtitle file's name.
    ASSERT_TRUE(test::writeTextFile(dir.filePath("clip.srt").toStdString(), std::string("\x00\x01\x02junk", 7)));

    MainDialog window;
    window.show();
    window.settings().outputFolder = dir.filePath("out/");
    answers.files = QStringList{source};
    window.ui().addFilesButton->click();
    pick(window.ui().subtitlesCombo, "File beside the video");
    // Before the run the row names the file as drawn; the reason it was not appears only
    // afterwards.
    EXPECT_TRUE(window.sourceList().rowText(0).contains("Drawn: clip.srt"));

    window.ui().startButton->click();
    // The same result as in the test above, where a stream is drawn.
    EXPECT_EQ(window.batchRun().lastResults(), std::vector<int>{2});
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("out/clip.3gp")));
    EXPECT_EQ(burnArgument(window), "");
    EXPECT_TRUE(window.sourceList().rowText(0).contains("Subtitles not drawn: "))
        << window.sourceList().rowText(0).toStdString();
}

}  // namespace
}  // namespace velmora
