// Fitting every file to a size limit, through the window: the Advanced Settings dialog sets the
// limit, the rows show each file's plan, the start button converts, and every file written is
// within the limit, fills most of it and lasts the whole length.
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/advanced_settings_dialog.h"
#include "app/main_dialog.h"
#include "batch/batch_run.h"
#include "platform/app_paths.h"
#include "sources/source_list.h"
#include "tests/support/answering_prompts.h"
#include "tests/engine/output_check.h"
#include "tests/support/clips/test_clip.h"
#include "ui_advanced_settings_dialog.h"
#include "ui_main_dialog.h"

namespace velmora {
namespace {

// A source clip to be made on demand. The name serves for both the source (.avi) and the expected
// output (.3gp).
struct LimitClip {
    const char* name;
    double seconds;
    test::ClipPicture picture;
};

// Still, moving and noisy pictures, so that the plan meets easy and hard content alike.
const LimitClip kTenSeconds{"noisy10s", 10, test::ClipPicture::Noisy};
const LimitClip kOneMinute{"moving60s", 60, test::ClipPicture::Panning};
const LimitClip kThreeMinutes{"still3min", 180, test::ClipPicture::Still};

class SizeLimitWindowTest : public ::testing::Test {
protected:
    // The clip folder is shared by the whole suite, so a long clip is made once; data_ is new for
    // each test, so outputs and settings do not carry over. Deleting the QTemporaryDir removes the
    // clips from the disk.
    static void SetUpTestSuite() { clips_ = new QTemporaryDir; }
    static void TearDownTestSuite()
    {
        delete clips_;
        clips_ = nullptr;
    }

    void SetUp() override { setDataFolder(data_.filePath("data")); }
    void TearDown() override { setDataFolder(QString()); }

    // Made once for all the tests of this program.
    static QString clipPath(const LimitClip& clip)
    {
        const QString path = clips_->filePath(QString::fromLatin1(clip.name) + ".avi");
        // The name alone decides whether a clip is reused, so two clips with different content
        // must not share one.
        if (!QFileInfo::exists(path)) {
            test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
            clipSpec.width = 176;
            clipSpec.height = 144;
            clipSpec.durationSec = clip.seconds;
            clipSpec.picture = clip.picture;
            clipSpec.videoBitrate = 1500000;
            clipSpec.sampleRate = 22050;
            clipSpec.channels = 1;
            std::string error;
            EXPECT_EQ(test::makeClip(clipSpec, path.toStdString(), &error), 0) << error;
        }
        return path;
    }

    // Picks a limit in the Advanced Settings dialog and presses its "Ok".
    static void chooseSizeLimit(MainDialog& window, int choice, const QString& customKb = {})
    {
        // Stays false if the timer found no Advanced Settings dialog, which the check after the
        // click then reports.
        bool answered = false;
        // The click below blocks in the dialog's event loop; the timer is queued first and fires
        // inside that loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<AdvancedSettingsDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QComboBox* box = dialog->ui().sizeLimitBox;
            box->setCurrentIndex(choice);
            // setCurrentIndex() does not send activated(), which Qt keeps for a choice by the
            // user, so it is sent by hand.
            emit box->activated(choice);
            if (!customKb.isEmpty())
                dialog->ui().sizeLimitEdit->setText(customKb);
            dialog->ui().okButton->click();
            answered = true;
        });
        window.ui().advancedButton->click();
        ASSERT_TRUE(answered);
    }

    // Converts the clips through the window with the limit; checks every output.
    void convertWithin(int choice, const QString& customKb, int limitKb, const std::vector<LimitClip>& clips)
    {
        // Declared before the window so that it outlives it: a prompt shown while the window goes
        // still finds its replies.
        test::AnsweringPrompts answers;
        MainDialog window;
        window.show();
        window.settings().outputFolder = data_.filePath("out");
        Ui::MainDialog& ui = window.ui();
        ui.resolutionCombo->setCurrentIndex(3);  // 176 X 144
        emit ui.resolutionCombo->activated(3);
        chooseSizeLimit(window, choice, customKb);
        // A failed ASSERT inside chooseSizeLimit() returns from that helper alone; this check
        // stops the test here if the limit was not taken over.
        ASSERT_EQ(window.settings().sizeLimitKb, limitKb);

        for (const LimitClip& clip : clips)
            answers.files << clipPath(clip);
        ui.addFilesButton->click();
        ASSERT_EQ(ui.sourceList->topLevelItemCount(), static_cast<int>(clips.size()));
        // The rows write 1000 KB as "1 MB" and other limits in KB, such as "300 KB".
        const QString limitText = limitKb == 1000 ? "1 MB" : QString("%1 KB").arg(limitKb);
        // The plan is part of the row's text as soon as the files are added, before anything is
        // converted.
        for (int row = 0; row < ui.sourceList->topLevelItemCount(); ++row) {
            const QString text = window.sourceList().rowText(row);
            EXPECT_TRUE(text.contains("Output filesize: " + limitText)) << text.toStdString();
            EXPECT_TRUE(text.contains("Fits " + limitText + ": ")) << text.toStdString();
        }

        ui.startButton->click();
        EXPECT_EQ(answers.messages, QStringList{"Mission accomplished!"});
        for (size_t i = 0; i < clips.size(); ++i) {
            // Puts the clip's name into the failures below, which would otherwise not say which
            // file they are about.
            SCOPED_TRACE(clips[i].name);
            EXPECT_EQ(window.batchRun().lastResults()[i], 2);
            const QString output = data_.filePath(QString("out/%1.3gp").arg(clips[i].name));
            const qint64 bytes = QFileInfo(output).size();
            // A KB is 1000 bytes here, not 1024: a limit of 300 gives 300000 bytes.
            const qint64 limit = static_cast<qint64>(limitKb) * 1000;
            EXPECT_LE(bytes, limit);
            // At least 85 % of the limit has to be used: 255000 of 300000 bytes. An encoder that
            // plays safe with a tiny, poor file fails here.
            EXPECT_GE(bytes, limit * 85 / 100);

            const test::MediaSummary m = test::ReadMediaInfo(output.toStdString());
            ASSERT_TRUE(m.readable);
            EXPECT_EQ(m.format, "MPEG-4");
            EXPECT_EQ(m.brand.substr(0, 3), "3gp");
            // The plan may use either codec, so both are accepted.
            EXPECT_TRUE(m.videoFormat == "H.263" || m.videoFormat == "MPEG-4 Visual") << m.videoFormat;
            EXPECT_EQ(m.audioFormat, "AMR");
            EXPECT_EQ(m.sampleRate, 8000);
            EXPECT_EQ(m.channels, 1);
            const double ms = clips[i].seconds * 1000;
            // The whole length, give or take the last two pictures at the plan's frame rate.
            const double pictureMs = m.frameRate > 0 ? 1000.0 / m.frameRate : 80.0;
            // At 5 pictures a second one lasts 200 ms, so two allow 400 ms; at 15 they come to
            // about 133 ms and the floor of 200 ms applies. With no frame rate reported, 80 ms is
            // assumed and the floor applies as well.
            EXPECT_NEAR(m.durationMs, ms, std::max(200.0, 2 * pictureMs));
            EXPECT_NEAR(m.videoDurationMs, ms, std::max(300.0, 2 * pictureMs));
            EXPECT_NEAR(m.audioDurationMs, ms, 200);
        }
    }

    static QTemporaryDir* clips_;
    QTemporaryDir data_;
};

QTemporaryDir* SizeLimitWindowTest::clips_ = nullptr;

TEST_F(SizeLimitWindowTest, ThreeHundredKilobytesFitsTenSecondsToThreeMinutes)
{
    // Choice 2 in the limit box is 300 KB.
    convertWithin(2, QString(), 300, {kTenSeconds, kOneMinute, kThreeMinutes});
}

TEST_F(SizeLimitWindowTest, AHundredKilobytesTypedAsACustomLimitFitsTenSecondsAndAMinute)
{
    // For the custom choice the limit comes from the typed text, so "100" has to arrive in the
    // settings as 100.
    convertWithin(AdvancedSettingsDialog::kCustomSizeLimit, "100", 100, {kTenSeconds, kOneMinute});
}

// Half an hour of sound alone is far over 100 KB: the file is named with the smallest limit it
// could meet, and nothing is written for it.
TEST_F(SizeLimitWindowTest, HalfAnHourCannotFitAHundredKilobytesAndIsNotConverted)
{
    const QString path = clips_->filePath("halfhour.avi");
    test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
    clipSpec.width = 128;
    clipSpec.height = 96;
    clipSpec.fpsNum = 1;
    // 100 KB over 1800 s leaves about 444 bits a second, while the lowest AMR narrowband rate is
    // 4750. Sound alone would take some 1069 KB, so no choice of picture settings can help.
    clipSpec.durationSec = 1800;
    clipSpec.audioCodec = "pcm_s16le";
    clipSpec.sampleRate = 8000;
    clipSpec.channels = 1;
    std::string error;
    ASSERT_EQ(test::makeClip(clipSpec, path.toStdString(), &error), 0) << error;

    test::AnsweringPrompts answers;
    MainDialog window;
    window.show();
    window.settings().outputFolder = data_.filePath("out");
    chooseSizeLimit(window, 1);  // 100 KB
    // The second file does fit, which shows that a file that cannot be converted does not stop the
    // run.
    answers.files << path << clipPath(kTenSeconds);
    window.ui().addFilesButton->click();
    ASSERT_EQ(window.sourceList().count(), 2);
    // The row says so already when the file is added, before the start button is pressed.
    EXPECT_TRUE(window.sourceList().rowText(0).contains("Cannot fit 100 KB: needs "));

    window.ui().startButton->click();
    ASSERT_EQ(answers.messages.size(), 1);
    const QString message = answers.messages[0];
    EXPECT_TRUE(message.startsWith("1 of 2 files could not be converted:")) << message.toStdString();
    EXPECT_TRUE(message.contains(path + " (too long for 100 KB")) << message.toStdString();
    EXPECT_TRUE(message.contains("the smallest limit it could meet is ")) << message.toStdString();
    // -1 for the file that was refused, 2 for the one that was converted.
    EXPECT_EQ(window.batchRun().lastResults(), (std::vector<int>{-1, 2}));
    EXPECT_FALSE(QFileInfo::exists(data_.filePath("out/halfhour.3gp")));
    EXPECT_LE(QFileInfo(data_.filePath("out/noisy10s.3gp")).size(), 100000);
}

}  // namespace
}  // namespace velmora
