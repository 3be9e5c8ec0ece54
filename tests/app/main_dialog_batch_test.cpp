// The source list and the batch run as the main window's buttons drive them.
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

TEST(MainDialogBatchTest, ButtonsAddReorderAndConvertTheFiles)
{
    QTemporaryDir dir;
    setDataFolder(dir.filePath("data"));
    test::AnsweringPrompts answers;
    QStringList clips;
    for (const char* name : {"left.avi", "right.avi"}) {
        test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
        clipSpec.durationSec = 0.3;
        clips << dir.filePath(name);
        ASSERT_EQ(test::makeClip(clipSpec, clips.back().toStdString()), 0);
    }
    {
        MainDialog window;
        window.show();
        window.settings().outputFolder = dir.filePath("out");
        const int fileNumber = window.settings().fileNumber;
        Ui::MainDialog& ui = window.ui();
        EXPECT_EQ(window.progressWindow().parentWidget(), &window);

        answers.files = clips;
        ui.addFilesButton->click();
        ASSERT_EQ(ui.sourceList->topLevelItemCount(), 2);
        ui.sourceList->setCurrentItem(ui.sourceList->topLevelItem(1));
        ui.moveUpButton->click();
        EXPECT_EQ(window.sourceList().entries()[0].path, clips[1]);

        ui.startButton->click();
        EXPECT_EQ(answers.messages, QStringList{"Mission accomplished!"});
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

}  // namespace
}  // namespace velmora
