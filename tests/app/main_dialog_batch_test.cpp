// The source list and the batch run as the main window's buttons drive them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "widgets/image_button.h"
#include "app/main_dialog.h"
#include "batch/batch_run.h"
#include "batch/progress_window.h"
#include "platform/app_paths.h"
#include "sources/source_list.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/clips/test_clip.h"
#include "ui_main_dialog.h"

namespace velmora {
namespace {

// Short AVI clips at the given places in dir; their paths.
QStringList MakeShortClips(const QTemporaryDir& dir, std::initializer_list<const char*> names)
{
    QStringList clips;
    for (const char* name : names) {
        test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
        clipSpec.durationSec = 0.3;
        clips << dir.filePath(name);
        // An ASSERT needs a function returning void, so a failed clip is recorded with EXPECT and
        // the caller stops on HasFailure().
        EXPECT_EQ(test::makeClip(clipSpec, clips.back().toStdString()), 0) << name;
    }
    return clips;
}

TEST(MainDialogBatchTest, ButtonsAddReorderAndConvertTheFiles)
{
    QTemporaryDir dir;
    setDataFolder(dir.filePath("data"));
    test::AnsweringPrompts answers;
    const QStringList clips = MakeShortClips(dir, {"left.avi", "right.avi"});
    ASSERT_FALSE(HasFailure());
    {
        // The inner block destroys the window while the data folder still points into dir; its
        // settings are written as it goes, so resetting the folder first would send them
        // elsewhere.
        MainDialog window;
        window.show();
        window.settings().outputFolder = dir.filePath("out");
        // Read before the run, because converting moves the counter on by one per file, here by
        // two.
        const int fileNumber = window.settings().fileNumber;
        Ui::MainDialog& ui = window.ui();
        EXPECT_EQ(window.progressWindow().parentWidget(), &window);

        // The reply has to be in place before the click, which asks for the files and adds them
        // before it returns.
        answers.files = clips;
        ui.addFilesButton->click();
        ASSERT_EQ(ui.sourceList->topLevelItemCount(), 2);
        // Moving row 1 up turns left, right into right, left, so clips[1] is expected first.
        ui.sourceList->setCurrentItem(ui.sourceList->topLevelItem(1));
        ui.moveUpButton->click();
        EXPECT_EQ(window.sourceList().entries()[0].path, clips[1]);

        ui.startButton->click();
        EXPECT_EQ(answers.messages, QStringList{"Mission accomplished!"});
        // 2 stands for a converted file. The results are read straight after the click, so the run
        // has to end inside it.
        EXPECT_EQ(window.batchRun().lastResults(), (std::vector<int>{2, 2}));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("out/left.3gp")));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("out/right.3gp")));
        EXPECT_EQ(window.settings().fileNumber, fileNumber + 2);

        ui.sourceList->setCurrentItem(ui.sourceList->topLevelItem(0));
        ui.deleteFileButton->click();
        EXPECT_EQ(window.sourceList().count(), 1);
    }
    setDataFolder(QString());
}

TEST(MainDialogBatchTest, SameNamedSourcesThroughALinkedOutputFolderAreNamedNotReplaced)
{
    QTemporaryDir dir;
    setDataFolder(dir.filePath("data"));
    test::AnsweringPrompts answers;
    ASSERT_TRUE(QDir(dir.path()).mkpath("home/one"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("home/two"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("disk/videos"));
    // home/videos is a link to disk/videos, so the output folder is reached by a path other than
    // its real one.
    ASSERT_TRUE(QFile::link(dir.filePath("disk/videos"), dir.filePath("home/videos")));
    const QStringList clips = MakeShortClips(dir, {"home/one/clip.avi", "home/two/clip.avi"});
    ASSERT_FALSE(HasFailure());
    {
        MainDialog window;
        window.show();
        Ui::MainDialog& ui = window.ui();
        answers.files = clips;
        ui.addFilesButton->click();
        ASSERT_EQ(ui.sourceList->topLevelItemCount(), 2);
        answers.folder = dir.filePath("home/videos");
        ui.browseFolderButton->click();

        ui.startButton->click();

        // Both sources would become clip.3gp in the same folder. The first gets it (2); the second
        // is refused (-1) and named in the message, instead of replacing the first one's output.
        EXPECT_EQ(window.batchRun().lastResults(), (std::vector<int>{2, -1}));
        EXPECT_EQ(answers.messages,
            QStringList{"1 of 2 files could not be converted:\n\n" + clips[1] +
                " (another file of this run has the same output file)"});
        // Looked up in the real folder, which shows that the output went through the link.
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("disk/videos/clip.3gp")));
    }
    setDataFolder(QString());
}

}  // namespace
}  // namespace velmora
