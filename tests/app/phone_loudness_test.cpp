// The "Phone loudness" box of the main window: kept between starts, passed to each conversion,
// and each converted row tells the loudness its sound was measured at.
#include <QCheckBox>
#include <QFileInfo>
#include <QTemporaryDir>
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
#include "tests/support/clips/test_clip.h"
#include "ui_main_dialog.h"

namespace velmora {
namespace {

// Two windows share one data folder: the first converts a clip with the box ticked, and the second
// is built after the first is gone, so its tick can only come from what was stored.
TEST(PhoneLoudnessBox, IsKeptPassedOnAndTheRowTellsTheMeasuredLoudness)
{
    QTemporaryDir dir;
    // Set before any window exists, so settings are read from and written to the temporary folder.
    setDataFolder(dir.filePath("data"));
    test::AnsweringPrompts answers;
    test::ClipSpec clip = test::presetClip(test::ClipKind::Avi);
    clip.durationSec = 1.0;
    const QString source = dir.filePath("tone.avi");
    ASSERT_EQ(test::makeClip(clip, source.toStdString()), 0);
    {
        MainDialog window;
        window.show();
        window.settings().outputFolder = dir.filePath("out/");
        QCheckBox* box = window.ui().phoneLoudnessCheck;
        EXPECT_FALSE(box->isChecked());  // off until the user ticks it
        answers.files = QStringList{source};
        window.ui().addFilesButton->click();
        // Checked before converting, so the loudness text found later must come from the
        // conversion.
        EXPECT_FALSE(window.sourceList().rowText(0).contains("Loudness:"));

        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(window.settings().phoneLoudness);
        // The results are read right after this click, so the run has to be over when it returns.
        window.ui().startButton->click();
        EXPECT_EQ(window.batchRun().lastResults(), std::vector<int>{2});
        const ArgumentList& args = window.conversionJob().m_args;
        bool asked = false;
        // The value must directly follow its switch and match as text: "-16" would not count.
        // Stopping one short of the end keeps i + 1 in range.
        for (int i = 1; i + 1 < args.Count(); ++i)
            asked |= std::string(args.At(i)) == "-loudness" && std::string(args.At(i + 1)) == "-16.0";
        EXPECT_TRUE(asked);
        const LoudnessReport& measured = window.conversionJob().LastLoudness();
        ASSERT_TRUE(measured.measured);
        // One decimal, so a measured -20.04 is looked for as "Loudness: -20.0 LUFS".
        const QString expected = QStringLiteral("Loudness: %1 LUFS").arg(measured.source_lufs, 0, 'f', 1);
        EXPECT_TRUE(window.sourceList().rowText(0).contains(expected)) << window.sourceList().rowText(0).toStdString();
        window.close();
    }
    // The default of 0 makes a missing entry fail.
    EXPECT_EQ(ini::readInt(dir.filePath("data/Settings.ini"), "Phone Loudness", "Phone Loudness", 0), 1);
    MainDialog again;
    EXPECT_TRUE(again.ui().phoneLoudnessCheck->isChecked());
    setDataFolder(QString());
}

}  // namespace
}  // namespace velmora
