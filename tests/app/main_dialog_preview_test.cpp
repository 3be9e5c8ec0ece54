// The preview and the movie editor as the main window's buttons drive them.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

#include <memory>

#include "widgets/image_button.h"
#include "app/main_dialog.h"
#include "batch/batch_run.h"
#include "platform/app_paths.h"
#include "platform/media/playback_graph.h"
#include "preview/movie_editor_dialog.h"
#include "preview/preview_player.h"
#include "sources/source_list.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/clips/test_clip.h"
#include "ui_main_dialog.h"
#include "tests/support/media_info_field.h"
#include "tests/support/next_modal.h"

namespace velmora {
namespace {

// Gives each test a shown window with two three-second clips already in its list. The data folder
// is set before the window is built and put back after it is destroyed. window is declared last,
// so it also goes before the prompts and the folder it uses.
class MainDialogPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setDataFolder(dir.filePath("data"));
        for (const char* name : {"first.avi", "second.avi"}) {
            test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
            clipSpec.durationSec = 3.0;
            clipSpec.fpsNum = 10;
            clips << dir.filePath(name);
            std::string error;
            ASSERT_EQ(test::makeClip(clipSpec, clips.back().toStdString(), &error), 0) << error;
        }
        window = std::make_unique<MainDialog>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->settings().outputFolder = dir.filePath("out");
        // The Add button asks answers for files, so this preset list takes the place of the
        // open-file dialog; it must be set before the click.
        answers.files = clips;
        ui().addFilesButton->click();
        ASSERT_EQ(ui().sourceList->topLevelItemCount(), 2);
        answers.messages.clear();
    }
    void TearDown() override
    {
        window.reset();
        setDataFolder(QString());
    }

    Ui::MainDialog& ui() { return window->ui(); }
    PreviewPlayer& preview() { return window->previewPlayer(); }
    void Select(int row) { ui().sourceList->setCurrentItem(ui().sourceList->topLevelItem(row)); }

    // The Play button works on the current row, so the row is selected first. A failed ASSERT
    // leaves just this helper, and the calling test goes on.
    void Play(int row)
    {
        Select(row);
        QTest::mouseClick(ui().playButton, Qt::LeftButton);
        ASSERT_EQ(preview().Status(), PreviewPlayer::kPlaying);
        ASSERT_EQ(preview().PreviewIndex(), row);
    }

    QTemporaryDir dir;
    test::AnsweringPrompts answers;
    QStringList clips;
    std::unique_ptr<MainDialog> window;
};

TEST_F(MainDialogPreviewTest, PlaysTheSelectedRowInTheScreen)
{
    Play(1);
    EXPECT_EQ(preview().PreviewFile(), clips[1]);
    QWidget* video = preview().Graph()->videoWindow();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->parentWidget(), ui().previewScreen);
    EXPECT_EQ(ui().playButton->toolTip(), "Pause");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui().positionSlider->value() > 10; }, 5000));
    QTest::mouseClick(ui().stopButton, Qt::LeftButton);
    EXPECT_EQ(preview().Status(), PreviewPlayer::kStopped);
    EXPECT_EQ(ui().positionSlider->value(), 0);
    EXPECT_EQ(ui().playButton->toolTip(), "Play");
}

TEST_F(MainDialogPreviewTest, DeletingThePlayingRowClosesThePreview)
{
    Play(0);
    // A QPointer turns null when the widget is destroyed, so it can still be asked after the row
    // is gone; a plain pointer would dangle.
    QPointer<QWidget> video = preview().Graph()->videoWindow();
    ui().deleteFileButton->click();
    EXPECT_EQ(preview().Graph(), nullptr);
    EXPECT_EQ(preview().Status(), PreviewPlayer::kStopped);
    EXPECT_TRUE(video.isNull());
    EXPECT_EQ(window->sourceList().count(), 1);
}

TEST_F(MainDialogPreviewTest, DeletingARowAboveKeepsThePreviewOnItsFile)
{
    // Row 1 plays and row 0 goes, so the playing file moves up to row 0: the index must follow
    // while the file stays clips[1].
    Play(1);
    Select(0);
    ui().deleteFileButton->click();
    EXPECT_EQ(preview().Status(), PreviewPlayer::kPlaying);
    EXPECT_EQ(preview().PreviewIndex(), 0);
    EXPECT_EQ(preview().PreviewFile(), clips[1]);
}

TEST_F(MainDialogPreviewTest, StartingABatchClosesThePreviewFirst)
{
    Play(0);
    // Starts as true so that the test also fails when fileStarted is not emitted at all. The
    // lambda runs for both files, and the later one decides the value.
    bool graphWhileConverting = true;
    QObject::connect(&window->batchRun(), &BatchRun::fileStarted,
        [&](int, const QString&) { graphWhileConverting = preview().Graph() != nullptr; });
    // The click returns once the batch is over, which is why the results, one per file, can be
    // read straight after it.
    ui().startButton->click();
    EXPECT_FALSE(graphWhileConverting);
    EXPECT_EQ(preview().Status(), PreviewPlayer::kStopped);
    EXPECT_EQ(window->batchRun().lastResults(), (std::vector<int>{2, 2}));
}

TEST_F(MainDialogPreviewTest, ClosingTheWindowWhilePlayingReleasesThePreview)
{
    Play(0);
    QPointer<QWidget> video = preview().Graph()->videoWindow();
    window.reset();
    EXPECT_TRUE(video.isNull());
}

TEST_F(MainDialogPreviewTest, EditMovieWithoutSelectionDoesNothing)
{
    // clearSelection() leaves the current item in place, so that is taken away as well.
    ui().sourceList->clearSelection();
    ui().sourceList->setCurrentItem(nullptr);
    // A box the click opened would run its own event loop, where the check below comes first
    // and closes it; without one, it runs once the click has returned.
    bool opened = false;
    bool checked = false;
    QTimer::singleShot(0, [&] {
        checked = true;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    ui().editMovieButton->click();
    // Waiting keeps opened from being judged before the timer has looked, and keeps the lambda
    // from running after the locals it refers to are gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return checked; }, 5000));
    EXPECT_FALSE(opened);
}

TEST_F(MainDialogPreviewTest, TrimmedEntryConvertsToTheTrimmedLength)
{
    Select(1);
    // Set before the click, because the click does not return until the editor is closed.
    test::OnNextModal([](QWidget* modal) {
        auto* editor = qobject_cast<MovieEditorDialog*>(modal);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->ItemIndex(), 1);
        // Enter takes a typed time; once it is taken, Enter accepts the editor (OK is its
        // default button).
        QLineEdit* last = nullptr;
        for (const auto& [name, text] : {std::pair{"startEdit", "00:00:01"}, {"endEdit", "00:00:02"}}) {
            last = editor->findChild<QLineEdit*>(name);
            last->setFocus();
            last->selectAll();
            QTest::keyClicks(last, text);
            QTest::keyClick(last, Qt::Key_Return);
            EXPECT_TRUE(editor->isVisible()) << name;
        }
        // last is now the end field with its time already taken, so this Enter reaches OK.
        QTest::keyClick(last, Qt::Key_Return);
        EXPECT_EQ(editor->result(), QDialog::Accepted);
    });
    ui().editMovieButton->click();
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join('|').toStdString();

    const SourceEntry& entry = window->sourceList().entries()[1];
    EXPECT_DOUBLE_EQ(entry.start, 1.0);
    EXPECT_DOUBLE_EQ(entry.end, 2.0);
    // The entry and the per-file record hold separate copies of the start. The batch uses the
    // record, so an edit that changed just the entry would convert the whole clip.
    EXPECT_DOUBLE_EQ(window->sourceList().items()[1].start, 1.0);
    EXPECT_TRUE(window->sourceList().rowText(1).contains("Start time:00:00:01 <-> End time:00:00:02"))
        << window->sourceList().rowText(1).toStdString();

    ui().startButton->click();
    ASSERT_EQ(window->batchRun().lastResults(), (std::vector<int>{2, 2}));
    // The second file runs from 1.0 to 2.0 s, so 1000 ms are expected; the first is untouched and
    // keeps its 3000 ms. Converting both in one batch shows that the trim stays with its own row.
    const double trimmedMs = test::MediaInfo(dir.filePath("out/second.3gp"), "General;%Duration%").toDouble();
    const double wholeMs = test::MediaInfo(dir.filePath("out/first.3gp"), "General;%Duration%").toDouble();
    EXPECT_NEAR(trimmedMs, 1000.0, 150.0);
    EXPECT_NEAR(wholeMs, 3000.0, 150.0);
}

}  // namespace
}  // namespace velmora
