// The codec boxes of the main window: choosing H.264 and AAC-LC offers AAC's rates, channels and
// sample rates, the choice survives a restart, and the run passes it to the engine, which writes
// an H.264 and AAC phone file.
#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "batch/batch_run.h"
#include "engine/job/conversion_job.h"
#include "platform/app_paths.h"
#include "settings/output_settings.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/clips/test_clip.h"
#include "tests/support/media_info_field.h"
#include "ui_main_dialog.h"

namespace velmora {
namespace {

// Rows come back in box order, so comparing the result with a list checks the order and the number
// of rows as well as the texts.
QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Picks a row as the user does: the box opens, the row is clicked.
void Choose(QComboBox* box, int row)
{
    box->setCurrentIndex(row);
    // Qt emits activated only for a user's own choice, not for setCurrentIndex, so it is sent by
    // hand. It comes second so that a slot reading the box finds the new row.
    emit box->activated(row);
}

std::string ValueAfter(const ArgumentList& args, const std::string& option)
{
    for (int i = 1; i + 1 < args.Count(); ++i)
        if (args.At(i) == option)
            return args.At(i + 1);
    return "<none>";
}

TEST(SoundCodecChoice, AacOffersItsRatesSurvivesARestartAndReachesTheEngine)
{
    QTemporaryDir dir;
    setDataFolder(dir.filePath("data"));
    test::AnsweringPrompts answers;
    test::ClipSpec clip = test::presetClip(test::ClipKind::Avi);
    clip.width = 320;
    clip.height = 240;
    clip.durationSec = 1.0;
    const QString source = dir.filePath("music.avi");
    ASSERT_EQ(test::makeClip(clip, source.toStdString()), 0);
    {
        // The first window lives in a block of its own, so it is gone before the second one reads
        // the saved settings.
        MainDialog window;
        window.show();
        Ui::MainDialog& ui = window.ui();
        window.settings().outputFolder = dir.filePath("out/");
        // AMR-NB first, with the program's own lists.
        EXPECT_EQ(ui.soundCodecCombo->currentText(), "AMR-NB");
        EXPECT_EQ(ui.audioQualityCombo->count(), 15);
        EXPECT_EQ(Items(ui.channelsCombo), QStringList{"1 Channels, Mono"});

        Choose(ui.resolutionCombo, 7);  // 320 X 240
        Choose(ui.videoCodecCombo, 2);  // H264
        Choose(ui.soundCodecCombo, 2);  // AAC-LC
        EXPECT_EQ(Items(ui.audioQualityCombo),
            QStringList({"16 kbps", "24 kbps", "32 kbps", "48 kbps", "64 kbps", "96 kbps", "128 kbps"}));
        // Nothing has been picked in this box since the codec changed: 32 kbps, like 22050 hz
        // below, is what the switch to AAC-LC selects by itself.
        EXPECT_EQ(ui.audioQualityCombo->currentText(), "32 kbps");
        EXPECT_EQ(Items(ui.channelsCombo), QStringList({"1 Channels, Mono", "2 Channels, Stereo"}));
        EXPECT_EQ(Items(ui.sampleRateCombo),
            QStringList({"16000 hz", "22050 hz", "24000 hz", "32000 hz", "44100 hz", "48000 hz"}));
        EXPECT_EQ(ui.sampleRateCombo->currentText(), "22050 hz");
        Choose(ui.audioQualityCombo, 3);  // 48 kbps
        Choose(ui.channelsCombo, 1);      // stereo
        Choose(ui.sampleRateCombo, 4);    // 44100
        // The settings hold values, not row numbers: row 3 of the rates is 48, row 1 of the
        // channels is 2, row 4 of the sample rates is 44100.
        EXPECT_EQ(window.settings().audioBitrate, 48);
        EXPECT_EQ(window.settings().channels, 2);
        EXPECT_EQ(window.settings().sampleRate, 44100);
        EXPECT_TRUE(ui.videoCodecCombo->toolTip().contains("H.264 Baseline")) << ui.videoCodecCombo->toolTip().toStdString();
        EXPECT_TRUE(ui.soundCodecCombo->toolTip().contains("AAC-LC"));

        // The answer must be in place before the click, which asks for the files.
        answers.files = QStringList{source};
        ui.addFilesButton->click();
        ui.startButton->click();
        // The start click returns once the run is over, so the result, one entry for the one file,
        // is read without waiting.
        ASSERT_EQ(window.batchRun().lastResults(), std::vector<int>{2});
        const ArgumentList& args = window.conversionJob().m_args;
        EXPECT_EQ(ValueAfter(args, "-vcodec"), "h264");
        EXPECT_EQ(ValueAfter(args, "-acodec"), "aac");
        EXPECT_EQ(ValueAfter(args, "-ar"), "44100");
        EXPECT_EQ(ValueAfter(args, "-ac"), "2");
        EXPECT_EQ(ValueAfter(args, "-ab"), "48") << "the rate the box shows, both channels together";
        const QString output = dir.filePath("out/music.3gp");
        // The arguments show only what was asked for; the written file shows what the engine did.
        // MediaInfo names H.264 AVC.
        EXPECT_EQ(test::MediaInfo(output, "Video;%Format%"), "AVC");
        EXPECT_EQ(test::MediaInfo(output, "Audio;%Format% %SamplingRate% %Channel(s)%"), "AAC 44100 2");
        // The settings are written when the window closes, and the second window depends on them.
        window.close();
    }
    // Back the next time, the lists with it; then AMR-NB brings back its own.
    MainDialog again;
    Ui::MainDialog& ui = again.ui();
    // This window is never shown, so the boxes must be filled by its construction alone.
    EXPECT_EQ(ui.videoCodecCombo->currentText(), "H264");
    EXPECT_EQ(ui.soundCodecCombo->currentText(), "AAC-LC");
    EXPECT_EQ(ui.audioQualityCombo->currentText(), "48 kbps");
    EXPECT_EQ(ui.channelsCombo->currentText(), "2 Channels, Stereo");
    EXPECT_EQ(ui.sampleRateCombo->currentText(), "44100 hz");
    Choose(ui.soundCodecCombo, 0);
    EXPECT_EQ(ui.audioQualityCombo->count(), 15);
    // The 48 kbps chosen for AAC is not carried over, nor is 44100: AMR-NB works at 8000 hz only.
    EXPECT_EQ(ui.audioQualityCombo->currentText(), "12 kbps");
    EXPECT_EQ(again.settings().sampleRate, 8000);
    setDataFolder(QString());
}

}  // namespace
}  // namespace velmora
