/*
 * Drives the output panel through real Qt widgets and compares what the controls show, what the
 * shared settings hold and what Settings.ini and profiles.ini contain. PanelWindow builds the
 * widgets and the panel, startUp() loads the data, and choose(), typeInto() and pasteInto() act as
 * the user would. The fixture supplies a data folder and scripted answers, so a test writes its
 * files before startUp(). A restart is played by destroying one PanelWindow and building another
 * over the same folder. One test also converts a clip at each corrected size.
 */
#include "settings/output_panel.h"

#include "widgets/image_button.h"
#include "widgets/num_edit.h"
#include "widgets/num_spin_ctrl.h"
#include "widgets/up_down_ctrl.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "platform/prompts.h"
#include "settings/output_tables.h"
#include "settings/settings_file.h"
#include "tests/support/answering_prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "engine/job/conversion_job.h"
#include "settings/job_settings.h"
#include "tests/support/clips/test_clip.h"

namespace velmora {
namespace {

// Answers the folder browser in place of a person and records what it was asked.
template <typename T, int N> void fill(QComboBox* box, const T (&texts)[N])
{
    // Items go in by table order, so an index passed to choose() is also the row of the text
    // array.
    for (const char* text : texts)
        box->addItem(QString::fromLatin1(text));
}

// The panel's controls as the main window creates them, with their list items.
struct PanelWindow {
    PanelWindow()
    {
        // Makes each widget a child of `dialog`, which then deletes it. The generic lambda returns
        // the same pointer type it was given, so the assignments below keep the concrete class.
        auto make = [this](auto* widget) {
            widget->setParent(&dialog);
            return widget;
        };
        w.outputFolder = make(new QLineEdit);
        w.browseFolder = make(new CImageButton);
        w.profiles = make(new QComboBox);
        w.profileMenu = make(new CImageButton);
        w.description = make(new QLineEdit);
        w.resolution = make(new QComboBox);
        w.widthEdit = make(new QLineEdit);
        w.widthSpin = make(new CUpDownCtrl);
        w.heightEdit = make(new QLineEdit);
        w.heightSpin = make(new CUpDownCtrl);
        w.videoQuality = make(new CNumEdit);
        w.videoQualitySpin = make(new CNumSpinCtrl);
        w.audioQuality = make(new QComboBox);
        w.frameRate = make(new QComboBox);
        w.channels = make(new QComboBox);
        w.letterbox = make(new QCheckBox);
        w.sampleRate = make(new QComboBox);
        w.videoCodec = make(new QComboBox);
        w.outputType = make(new QComboBox);
        w.aspectRatio = make(new QComboBox);
        w.audioNumber = make(new CNumEdit);
        w.audioNumberSpin = make(new CNumSpinCtrl);
        w.volume = make(new QSlider(Qt::Horizontal));
        w.volumeText = make(new QLabel);
        // The tests pick presets by their row here: 3 is 176 X 144, 9 is 352 X 288 and 11 is 720 X
        // 576. Reordering kFrameSizes changes what those numbers select.
        for (const FrameSizeRow& row : kFrameSizes)
            w.resolution->addItem(QString::fromLatin1(row.text));
        fill(w.frameRate, kFrameRateTexts);
        fill(w.audioQuality, kAudioQualityTexts);
        fill(w.channels, kChannelTexts);
        fill(w.sampleRate, kSampleRateTexts);
        fill(w.videoCodec, kVideoCodecTexts);
        fill(w.outputType, kOutputTypeTexts);
        fill(w.aspectRatio, kAspectRatioTexts);
        // Built last, when the pointers in `w` are set and the boxes have their items. The panel
        // works on this very `settings` object, which is why tests can read its effects there and
        // also change values behind the controls.
        panel = std::make_unique<OutputPanel>(settings, w, &dialog);
    }

    // The main window's start-up steps for the panel.
    void startUp()
    {
        // Profiles are loaded before the settings are read, and the controls are set up last.
        // Tests that need certain file contents must write them before this call.
        panel->loadProfiles();
        panel->readSettings();
        panel->initControls();
    }

    // Member order matters for destruction, which runs backwards: the panel goes first, while the
    // settings and widgets it was given still exist, and `dialog` goes last, taking the widgets
    // with it.
    QWidget dialog;
    OutputPanelWidgets w;
    OutputSettings settings;
    std::unique_ptr<OutputPanel> panel;
};

// A choice made by the user: the box selects the item and reports it.
void choose(QComboBox* box, int index)
{
    // Qt emits activated() only for a user's choice, not for setCurrentIndex(), so it is emitted
    // by hand. It is sent even when the index does not change, which lets a test apply the
    // selected profile a second time.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Replaces the whole text key by key, so the edit passes through every shorter text: "400" arrives
// as an empty text, then "4", "40" and "400". An empty `text` just clears the edit.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// A paste over the whole text, the way a new bit rate gets into the numeric edit in one piece
// (typed digit by digit, every shorter number would fall below its limits and be undone).
void pasteInto(QLineEdit* edit, const QString& text)
{
    // Overwrites the application's clipboard and does not restore it.
    QApplication::clipboard()->setText(text);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// GoogleTest builds a new fixture object for each test, so every test starts with an empty
// temporary folder and fresh answers. Data folder and prompts are global to the program, hence the
// set-up and the undoing in TearDown().
class OutputPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDataFolder(dataDir.path());
        setPrompts(&answers);
    }
    void TearDown() override
    {
        // Withdraws `answers` before the fixture destroys it; otherwise a later prompt would reach
        // a dead object.
        setPrompts(nullptr);
        setDataFolder(QString());
    }

    QString dataPath(const char* name) const { return QDir(dataDir.path()).filePath(name); }

    // Replaces any existing file, and the text is on disk on return because the QFile closes as it
    // goes out of scope. A failed ASSERT here leaves only this helper: the failure is recorded,
    // but the calling test carries on.
    void writeFile(const char* name, const QByteArray& text) const
    {
        QFile f(dataPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // The marker text keeps a missing file distinct from an empty one when two results are
    // compared.
    QByteArray fileText(const char* name) const
    {
        QFile f(dataPath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dataDir;
    test::AnsweringPrompts answers;
};

// Video bit rates are in kbps, while the audio and frame rate entries are table rows:
// AudioBitrate=2 means 48 kbps, AudioFrequency=1 means 44100 and a frame rate of 3 means 29.97.
// Profile1 deliberately differs in spelling, with "FrameRate" where the others have "Framerate";
// the tests for applying and saving profiles depend on it.
const QByteArray kThreeProfiles = "[common]\nprofiles=3\n\n"
                                  "[Profile0]\nDescription=QCIF\nFrameWidth=176\nFrameHeight=144\nVideoBitrate=64\n"
                                  "AudioBitrate=1\nAudioChannels=0\nAudioFrequency=0\nFramerate=0\n\n"
                                  "[Profile1]\nDescription=CIF\nFrameWidth=352\nFrameHeight=288\nVideoBitrate=256\n"
                                  "AudioBitrate=2\nAudioChannels=0\nAudioFrequency=0\nFrameRate=3\n\n"
                                  "[Profile2]\nDescription=D1\nFrameWidth=720\nFrameHeight=576\nVideoBitrate=1200\n"
                                  "AudioBitrate=4\nAudioChannels=1\nAudioFrequency=1\nFramerate=2\n\n";

// ---------------------------------------------------------------------------------------------

TEST_F(OutputPanelTest, FirstStartShowsTheDefaultsAndTheShippedProfiles)
{
    // The data folder holds no files yet, so everything below comes from built-in defaults and
    // from the profiles the program brings along.
    PanelWindow win;
    win.startUp();
    const OutputPanelWidgets& w = win.w;
    EXPECT_GE(win.panel->profileCount(), 3);  // copied from beside the program
    EXPECT_TRUE(QFile::exists(dataPath("profiles.ini")));
    EXPECT_EQ(w.profiles->currentIndex(), 0);
    EXPECT_EQ(w.description->text(), w.profiles->itemText(0));
    EXPECT_EQ(win.panel->descriptionText(), w.profiles->itemText(0));
    EXPECT_EQ(w.resolution->currentText(), "128 X 96");
    EXPECT_EQ(w.widthEdit->text(), "128");
    EXPECT_EQ(w.heightEdit->text(), "96");
    EXPECT_EQ(w.videoCodec->currentText(), "H263");
    // The trailing spaces belong to the table's text and the comparison is exact, so they must
    // stay.
    EXPECT_EQ(w.frameRate->currentText(), "25.0  ");
    EXPECT_EQ(w.videoQuality->text(), "118KBPS");
    EXPECT_EQ(w.audioNumber->text(), "12KBPS");
    // The audio rate appears twice, as a number with a suffix and as a list entry, and both have
    // to agree with the 12 stored in the settings.
    EXPECT_EQ(w.audioQuality->currentText(), "12 kbps");
    EXPECT_EQ(w.channels->currentText(), "1 Channels, Mono");
    EXPECT_EQ(w.sampleRate->currentText(), "8000 hz");
    EXPECT_FALSE(w.letterbox->isChecked());
    EXPECT_EQ(w.outputType->currentText(), "3GP");
    EXPECT_EQ(w.volume->value(), 100);
    EXPECT_EQ(w.volume->maximum(), 200);
    EXPECT_EQ(w.volumeText->text(), "100%");
    EXPECT_EQ(w.aspectRatio->currentText(), "16:9");
    EXPECT_EQ(w.outputFolder->text(), QDir::homePath() + "/Velmora3GPFolder/");

    // The same defaults again, this time as the numbers a conversion would use, so a control that
    // looks right over a wrong value is caught.
    const OutputSettings& s = win.settings;
    EXPECT_EQ(s.frameWidth, 128);
    EXPECT_EQ(s.frameHeight, 96);
    EXPECT_EQ(s.videoBitrate, 118);
    EXPECT_EQ(s.audioBitrate, 12);
    EXPECT_DOUBLE_EQ(s.frameRate, 25.0);
    EXPECT_EQ(s.volume, 100);
}

TEST_F(OutputPanelTest, UnreadableSettingsAndProfilesAreSetAsideAndTheUserToldOnce)
{
    // Multiplying by 53, an odd number, and keeping the low 8 bits visits all 256 byte values
    // before repeating: 0, 53, 106, 159, 212, 9 and so on. The 2048 bytes hold that cycle eight
    // times, zero bytes included.
    QByteArray binary(2048, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 53);
    writeFile("Settings.ini", binary);
    writeFile("profiles.ini", "");
    {
        // The inner scope ends this first start before the second one below begins.
        PanelWindow win;
        win.startUp();
        EXPECT_EQ(win.settings.volume, 100);
        EXPECT_EQ(win.w.volume->value(), 100);
        EXPECT_EQ(win.w.widthEdit->text(), "128");
        EXPECT_GE(win.panel->profileCount(), 3) << "the shipped profiles take the empty file's place";
    }
    // The date is part of the name a file is set aside under, in the form yyyy-MM-dd.
    const QString day = QDate::currentDate().toString(Qt::ISODate);
    // One message for each of the two files. Joining them lets the checks below find the paths
    // without relying on which file was reported first.
    ASSERT_EQ(answers.messages.size(), 2) << answers.messages.join("\n").toStdString();
    EXPECT_TRUE(answers.messages.join("\n").contains(dataPath("Settings.ini") + ".unreadable-" + day));
    EXPECT_TRUE(answers.messages.join("\n").contains(dataPath("profiles.ini") + ".unreadable-" + day));
    // Setting aside must not lose data: the renamed file still has the user's bytes exactly as
    // they were.
    QFile kept(dataPath("Settings.ini") + ".unreadable-" + day);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), binary);

    // Told once: the next start finds files it can read.
    answers.messages.clear();
    // Same data folder as before, so this start sees what the first one left in place of the two
    // files.
    PanelWindow again;
    again.startUp();
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("\n").toStdString();
}

TEST_F(OutputPanelTest, SizeRuleFollowsResolutionHeightAndCodecChoices)
{
    PanelWindow win;
    win.startUp();
    const OutputPanelWidgets& w = win.w;
    OutputSettings& s = win.settings;

    // The rule's limit is CIF, 352 X 288. 720 X 480 lies beyond it and brings in MPEG-4, while
    // exactly 352 X 288 still counts as within it and returns to H.263.
    choose(w.resolution, 10);  // 720 X 480
    EXPECT_EQ(w.videoCodec->currentText(), "Mpeg4");
    EXPECT_EQ(s.videoCodecIndex, kCodecMpeg4);
    EXPECT_EQ(w.widthEdit->text(), "720");
    EXPECT_EQ(w.heightEdit->text(), "480");
    EXPECT_EQ(s.frameWidth, 720);
    EXPECT_EQ(s.frameHeight, 480);
    choose(w.resolution, 9);  // 352 X 288
    EXPECT_EQ(w.videoCodec->currentText(), "H263");
    EXPECT_EQ(s.videoCodecIndex, kCodecH263);

    // A small size keeps a chosen MPEG-4 until the height changes.
    choose(w.resolution, 3);  // 176 X 144
    choose(w.videoCodec, kCodecMpeg4);
    EXPECT_EQ(s.videoCodecIndex, kCodecMpeg4);
    // On the way to "120" the edit holds "1" and "12", both below the smallest height of 96, so
    // 120 is the first height taken and the one that triggers the switch.
    typeInto(w.heightEdit, "120");
    EXPECT_EQ(s.frameHeight, 120);
    EXPECT_EQ(w.videoCodec->currentText(), "H263");
    EXPECT_EQ(s.videoCodecIndex, kCodecH263);

    // Picking H.263 for a size beyond CIF leaves MPEG-4 shown and in force.
    choose(w.resolution, 11);  // 720 X 576
    // The box is told to show H.263 and the panel has to put it back, so both the shown text and
    // the stored index are checked.
    choose(w.videoCodec, kCodecH263);
    EXPECT_EQ(w.videoCodec->currentText(), "Mpeg4");
    EXPECT_EQ(s.videoCodecIndex, kCodecMpeg4);

    // The width edit only forces MPEG-4; it never switches back.
    choose(w.resolution, 3);
    typeInto(w.widthEdit, "400");
    EXPECT_EQ(s.frameWidth, 400);
    EXPECT_EQ(s.videoCodecIndex, kCodecMpeg4);
    // 176 is well within CIF, yet MPEG-4 stays: unlike the height, a smaller width does not end
    // it.
    typeInto(w.widthEdit, "176");
    EXPECT_EQ(s.frameWidth, 176);
    EXPECT_EQ(s.videoCodecIndex, kCodecMpeg4);
    EXPECT_EQ(w.resolution->currentIndex(), 3);  // typing a size leaves the preset alone
}

TEST_F(OutputPanelTest, SizeEditsTakeDigitsAndTheUpDownRange)
{
    PanelWindow win;
    win.startUp();
    const OutputPanelWidgets& w = win.w;
    OutputSettings& s = win.settings;

    choose(w.resolution, 9);  // 352 X 288
    // One arrow click up on the width passes CIF, to the next width MPEG-4 can encode.
    QTest::mouseClick(w.widthSpin->findChild<QToolButton*>("upArrow"), Qt::LeftButton);
    // MPEG-4 takes even sizes, so the width after 352 is 354; the steps of four used for H.263
    // would have given 356.
    EXPECT_EQ(w.widthEdit->text(), "354");
    EXPECT_EQ(s.frameWidth, 354);
    EXPECT_EQ(s.videoCodecIndex, kCodecMpeg4);

    // Letters are refused; a number outside the range leaves the last good position.
    typeInto(w.heightEdit, "1x2");
    // The "x" never enters the edit, leaving "12". That is below the minimum height of 96, so the
    // setting stays at 288 although the edit shows something else.
    EXPECT_EQ(w.heightEdit->text(), "12");
    EXPECT_EQ(s.frameHeight, 288);
    // None of "9", "90", "900" and "9000" lies within 96 to 600, so no keystroke changes the
    // height.
    typeInto(w.heightEdit, "9000");
    EXPECT_EQ(s.frameHeight, 288);
    typeInto(w.heightEdit, "");
    EXPECT_EQ(s.frameHeight, 288);
}

TEST_F(OutputPanelTest, VideoQualityEditKeepsTheRateWhileEmptyAndTakesZeroOnLeaving)
{
    PanelWindow win;
    win.startUp();
    const OutputPanelWidgets& w = win.w;
    // A second edit gives the focus somewhere to go. It is declared after `win` and therefore
    // destroyed first, removing itself from the dialog's children before the dialog deletes those.
    QLineEdit other(&win.dialog);
    // Leaving an edit is only noticed through real focus changes, and those need a visible window.
    // The other tests do without showing it.
    win.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win.dialog));

    QSignalSpy refreshes(win.panel.get(), &OutputPanel::listTextNeedsRefresh);
    pasteInto(w.videoQuality, "256KBPS");
    EXPECT_EQ(w.videoQuality->text(), "256KBPS");
    EXPECT_EQ(win.settings.videoBitrate, 256);
    // Only a minimum is asked for, since one paste may be announced more than once.
    EXPECT_GE(refreshes.count(), 1);

    w.videoQuality->selectAll();
    QTest::keyClick(w.videoQuality, Qt::Key_Delete);
    EXPECT_EQ(w.videoQuality->text(), "");
    EXPECT_EQ(win.settings.videoBitrate, 256);  // typing in progress
    // Moving the focus ends the entry; only then does an empty text count as zero.
    other.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(win.settings.videoBitrate, 0);  // left empty

    // The spin steps from there and stays within its limits.
    QToolButton* up = w.videoQualitySpin->findChild<QToolButton*>("upArrow");
    QTest::mouseClick(up, Qt::LeftButton);
    // One step up from 0 would be 1, which is below the minimum of 32, so the spin lands on 32.
    // From there the next click is an ordinary step to 33.
    EXPECT_EQ(win.settings.videoBitrate, 32);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(win.settings.videoBitrate, 33);
    EXPECT_EQ(w.videoQuality->text(), "33KBPS");
}

TEST_F(OutputPanelTest, ChannelsRefreshTheListAudioQualityDoesNot)
{
    PanelWindow win;
    win.startUp();
    // Created after startUp(), so signals sent while the panel was being set up are not counted.
    // The exact counts below rely on that.
    QSignalSpy refreshes(win.panel.get(), &OutputPanel::listTextNeedsRefresh);
    choose(win.w.audioQuality, 8);
    EXPECT_EQ(win.settings.audioQualityIndex, 8);
    // Row 8 of the audio table is 128 kbps. Index and rate are stored side by side and have to
    // change together.
    EXPECT_EQ(win.settings.audioBitrate, 128);
    EXPECT_EQ(refreshes.count(), 0);
    choose(win.w.channels, 0);
    EXPECT_EQ(refreshes.count(), 1);
    EXPECT_EQ(win.settings.channels, 1);

    // From here on each remaining control is changed once to a value other than its default, so a
    // control that is not connected would show up.
    choose(win.w.frameRate, 3);
    EXPECT_DOUBLE_EQ(win.settings.frameRate, 29.97);
    choose(win.w.outputType, 1);
    EXPECT_STREQ(outputExtension(win.settings), ".3g2");
    win.w.letterbox->click();
    EXPECT_TRUE(win.settings.keepAspect);
    choose(win.w.aspectRatio, 0);
    EXPECT_EQ(win.settings.aspectRatio, 0);
    // A slider reports setValue() itself, so no signal has to be emitted by hand as it is for the
    // boxes.
    win.w.volume->setValue(150);
    EXPECT_EQ(win.settings.volume, 150);
    EXPECT_EQ(win.w.volumeText->text(), "150%");
}

TEST_F(OutputPanelTest, FolderBrowserCancelChangesNothingAChoiceGetsATrailingSeparator)
{
    PanelWindow win;
    win.startUp();
    const OutputPanelWidgets& w = win.w;
    // A copy, so it still holds the old folder when the settings are compared with it after the
    // click.
    const QString before = win.settings.outputFolder;

    answers.folder.clear();  // cancelled
    w.browseFolder->click();
    EXPECT_EQ(answers.browseTitles.last(), "Select output folder");
    // The browser is opened at the folder currently in force, not at a fixed place.
    EXPECT_EQ(answers.browseStarts.last(), before);
    EXPECT_EQ(win.settings.outputFolder, before);
    EXPECT_EQ(w.outputFolder->text(), before);

    answers.folder = "/tmp/phone videos";
    w.browseFolder->click();
    EXPECT_EQ(win.settings.outputFolder, "/tmp/phone videos/");
    EXPECT_EQ(w.outputFolder->text(), "/tmp/phone videos/");

    answers.folder = "/";  // a root already ends with the separator
    w.browseFolder->click();
    EXPECT_EQ(win.settings.outputFolder, "/");

    // Typing into the edit is not read.
    typeInto(w.outputFolder, "/elsewhere");
    EXPECT_EQ(win.settings.outputFolder, "/");
}

TEST_F(OutputPanelTest, ChoicesWithoutABoxTextShowNoSelectionAndKeepTheirValue)
{
    // The channel and sample rate rows exist in the value tables but have no text in the boxes.
    // The section for the preset comes without the width and height sections that normally go with
    // it.
    writeFile("Settings.ini",
        "[Channels Index]\nChannels Index=1\n[Audio Resample Frequence]\nFrequence Index=2\n"
        "[Video Bitrate]\nVideo Bitrate=99999\n[Resolution Index]\nResolution Index=3\n");
    PanelWindow win;
    win.startUp();
    // An index of -1 means nothing is selected. The stored values, 2 channels and 48000 Hz, must
    // not be replaced just because the box cannot show them.
    EXPECT_EQ(win.w.channels->currentIndex(), -1);
    EXPECT_EQ(win.w.sampleRate->currentIndex(), -1);
    EXPECT_EQ(win.settings.channels, 2);
    EXPECT_EQ(win.settings.sampleRate, 48000);
    // Beyond the spin's range the bit rate is limited to it; a missing width gives the
    // smallest the up-down allows.
    EXPECT_EQ(win.settings.videoBitrate, 1500);
    EXPECT_EQ(win.w.videoQuality->text(), "1500KBPS");
    // Preset 3 is 176 X 144, so a width of 128 shows that the missing value is not filled in from
    // the preset.
    EXPECT_EQ(win.settings.frameWidth, 128);
    EXPECT_EQ(win.w.widthEdit->text(), "128");
}

TEST_F(OutputPanelTest, EverySettingSurvivesARestart)
{
    writeFile("profiles.ini", kThreeProfiles);
    {
        // This panel is gone before the next one is built, so values can reach the second only
        // through the files.
        PanelWindow win;
        win.startUp();
        const OutputPanelWidgets& w = win.w;
        // The profile comes first because applying it overwrites size, rates and channels; the
        // choices after it replace some of those values. Chosen last, it would undo them.
        choose(w.profiles, 2);
        choose(w.resolution, 7);  // 320 X 240
        choose(w.videoCodec, kCodecMpeg4);
        choose(w.frameRate, 1);
        pasteInto(w.videoQuality, "300KBPS");
        choose(w.audioQuality, 3);
        w.letterbox->click();
        choose(w.outputType, 1);
        choose(w.aspectRatio, 0);
        w.volume->setValue(80);
        answers.folder = "/tmp/out";
        w.browseFolder->click();
        win.settings.twoPass = false;  // the Advanced Settings dialog's three values, the two
        win.settings.shutDown = true;  // booleans unlike each other
        win.settings.fileNumber = 20009;
        // The settings are written by this explicit call, after the direct changes above, so that
        // those are included.
        win.panel->writeSettings();
    }
    PanelWindow again;
    again.startUp();
    const OutputSettings& s = again.settings;
    const OutputPanelWidgets& w = again.w;
    EXPECT_EQ(w.profiles->currentIndex(), 2);
    EXPECT_EQ(w.description->text(), "D1");
    EXPECT_EQ(s.resolutionIndex, 7);
    EXPECT_EQ(w.widthEdit->text(), "320");
    EXPECT_EQ(w.heightEdit->text(), "240");
    // A chosen MPEG-4 for a small size lasts until the program starts again.
    EXPECT_EQ(s.videoCodecIndex, kCodecH263);
    // Row 1 of the frame rates, chosen by hand, has replaced row 2 from profile D1.
    EXPECT_EQ(w.frameRate->currentText(), "23.975");
    EXPECT_EQ(s.videoBitrate, 300);
    EXPECT_EQ(w.videoQuality->text(), "300KBPS");
    EXPECT_EQ(w.audioQuality->currentText(), "56 kbps");
    EXPECT_EQ(s.audioBitrate, 56);
    EXPECT_TRUE(w.letterbox->isChecked());
    EXPECT_EQ(w.outputType->currentText(), "3G2");
    EXPECT_EQ(w.aspectRatio->currentText(), "4:3");
    EXPECT_EQ(w.volume->value(), 80);
    // The separator was added when the folder was chosen; a second one must not appear after
    // reading it back.
    EXPECT_EQ(s.outputFolder, "/tmp/out/");
    EXPECT_EQ(w.outputFolder->text(), "/tmp/out/");
    EXPECT_FALSE(s.twoPass);
    EXPECT_TRUE(s.shutDown);
    EXPECT_EQ(s.fileNumber, 20009);
    // The profile applied before the panel changes was D1: its sample rate came along.
    EXPECT_EQ(s.sampleRateIndex, 1);
    EXPECT_EQ(s.channelIndex, 1);
}

TEST_F(OutputPanelTest, ApplyingAProfileSetsItsValuesAndRunsTheSizeRule)
{
    writeFile("profiles.ini", kThreeProfiles);
    PanelWindow win;
    win.startUp();
    const OutputPanelWidgets& w = win.w;
    QSignalSpy refreshes(win.panel.get(), &OutputPanel::listTextNeedsRefresh);

    choose(w.profiles, 1);  // CIF, its frame rate stored as "FrameRate"
    EXPECT_EQ(win.settings.profileIndex, 1);
    EXPECT_EQ(w.description->text(), "CIF");
    EXPECT_EQ(win.settings.frameWidth, 352);
    EXPECT_EQ(win.settings.frameHeight, 288);
    EXPECT_EQ(w.widthEdit->text(), "352");
    EXPECT_EQ(win.settings.videoBitrate, 256);
    EXPECT_EQ(w.videoQuality->text(), "256KBPS");
    EXPECT_EQ(w.audioQuality->currentText(), "48 kbps");
    EXPECT_EQ(w.audioNumber->text(), "48KBPS");
    // The value was stored under the other spelling of the key, so row 3 here shows that reading
    // ignores the case of key names.
    EXPECT_EQ(win.settings.frameRateIndex, 3);
    EXPECT_EQ(w.frameRate->currentText(), "29.97 ");
    EXPECT_EQ(w.videoCodec->currentText(), "H263");
    EXPECT_GE(refreshes.count(), 1);

    choose(w.profiles, 2);  // D1: beyond CIF
    EXPECT_EQ(w.videoCodec->currentText(), "Mpeg4");
    // Row 1 of the sample rates has a value but no text in the box, hence the empty selection
    // beside a valid 44100.
    EXPECT_EQ(win.settings.sampleRate, 44100);
    EXPECT_EQ(w.sampleRate->currentIndex(), -1);
    EXPECT_EQ(w.resolution->currentIndex(), 0);  // the preset box keeps its choice

    // Same size again with MPEG-4 chosen by hand: the height rule switches back.
    choose(w.profiles, 0);
    choose(w.videoCodec, kCodecMpeg4);
    // Profile 0 is already selected, and this works because choose() reports the choice anyway.
    // Its height of 144 is also unchanged, so the rule has to run on applying a profile and not
    // just on a different number.
    choose(w.profiles, 0);
    EXPECT_EQ(win.settings.videoCodecIndex, kCodecH263);
}

TEST_F(OutputPanelTest, AddSaveDeleteAndReloadRewriteTheFile)
{
    writeFile("profiles.ini", kThreeProfiles);
    PanelWindow win;
    win.startUp();
    const OutputPanelWidgets& w = win.w;
    OutputPanel& panel = *win.panel;

    // The menu carries the four commands.
    const QList<QAction*> actions = panel.profileMenu()->actions();
    // A fatal check, because the lines below index into the list.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[1]->text(), "Add as a new profiles");
    EXPECT_EQ(actions[1]->data().toInt(), kCmdAddProfile);
    EXPECT_EQ(w.profileMenu->AttachedMenu(), panel.profileMenu());

    // Add: the panel as a new profile after an empty line.
    choose(w.resolution, 1);  // 160 x 120
    pasteInto(w.videoQuality, "80KBPS");
    choose(w.frameRate, 0);
    typeInto(w.description, "Small");
    // The command is run by its number, without opening the menu, which would wait for a person.
    panel.runProfileCommand(kCmdAddProfile);
    // The expected text is the original with just the count replaced, 10 being the length of
    // "profiles=3", plus the new section. Everything else must survive byte for byte. Audio
    // entries are rows again: the default 12 kbps is written as 0.
    EXPECT_EQ(fileText("profiles.ini"),
        kThreeProfiles.left(kThreeProfiles.indexOf("profiles=3")) + "profiles=4" +
            kThreeProfiles.mid(kThreeProfiles.indexOf("profiles=3") + 10) + "\n" +
            "[Profile3]\nDescription=Small\nFrameWidth=160\nFrameHeight=120\n"
            "VideoBitrate=80\nAudioBitrate=0\nAudioChannels=0\nAudioFrequency=0\n"
            "Framerate=0\n");
    EXPECT_EQ(w.profiles->count(), 4);
    // The new profile gets the old count, 3, as its index and becomes the current one.
    EXPECT_EQ(w.profiles->currentIndex(), 3);
    EXPECT_EQ(win.settings.profileIndex, 3);
    EXPECT_EQ(panel.profileCount(), 4);

    // Save: the current profile takes the panel and the new description.
    choose(w.profiles, 1);
    choose(w.frameRate, 2);
    typeInto(w.description, "CIF 25");
    panel.runProfileCommand(kCmdSaveProfile);
    EXPECT_EQ(w.profiles->itemText(1), "CIF 25");
    EXPECT_EQ(w.profiles->currentIndex(), 1);
    EXPECT_EQ(ini::readString(dataPath("profiles.ini"), "Profile1", "Description"), "CIF 25");
    // The old "FrameRate" line is the one key now written "Framerate".
    EXPECT_TRUE(fileText("profiles.ini")
                    .contains("[Profile1]\nDescription=CIF 25\nFrameWidth=352\nFrameHeight=288\nVideoBitrate=256\n"
                              "AudioBitrate=2\nAudioChannels=0\nAudioFrequency=0\nFramerate=2\n\n[Profile2]"));

    // Delete the last of four: the new last is selected and applied.
    choose(w.profiles, 3);
    panel.runProfileCommand(kCmdDeleteProfile);
    EXPECT_EQ(panel.profileCount(), 3);
    EXPECT_EQ(w.profiles->currentIndex(), 2);
    EXPECT_EQ(w.description->text(), "D1");
    // The width comes from D1, which shows that the neighbour was applied and not merely
    // highlighted.
    EXPECT_EQ(win.settings.frameWidth, 720);

    // Delete the first: index 0 now holds the former Profile1.
    choose(w.profiles, 0);
    panel.runProfileCommand(kCmdDeleteProfile);
    EXPECT_EQ(w.profiles->currentIndex(), 0);
    EXPECT_EQ(w.profiles->currentText(), "CIF 25");
    // Sections are numbered without gaps: deleting Profile0 turns Profile1 into Profile0 and
    // Profile2 into Profile1, and the count falls to 2.
    EXPECT_EQ(fileText("profiles.ini"),
        "[common]\nprofiles=2\n\n"
        "[Profile0]\nDescription=CIF 25\nFrameWidth=352\nFrameHeight=288\nVideoBitrate=256\n"
        "AudioBitrate=2\nAudioChannels=0\nAudioFrequency=0\nFramerate=2\n\n"
        "[Profile1]\nDescription=D1\nFrameWidth=720\nFrameHeight=576\nVideoBitrate=1200\n"
        "AudioBitrate=4\nAudioChannels=1\nAudioFrequency=1\nFramerate=2\n\n");

    // Reload picks up a change made outside the program.
    ASSERT_TRUE(ini::writeString(dataPath("profiles.ini"), "Profile0", "Description", "Edited"));
    // The panel holds the profiles in memory, so an outside edit shows only after this command,
    // which also applies the current profile again.
    panel.runProfileCommand(kCmdReloadProfiles);
    EXPECT_EQ(w.profiles->itemText(0), "Edited");
    EXPECT_EQ(w.description->text(), "Edited");
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(OutputPanelTest, CommandsWithoutProfilesOrWithAJunkFileAreHarmless)
{
    // Each value is wrong in its own way: too large, negative, not a number, or a row beyond its
    // table.
    writeFile("profiles.ini",
        "[common]\nprofiles=1\n[Profile0]\nDescription=Junk\n"
        "FrameWidth=99999999\nFrameHeight=-3\nVideoBitrate=abc\n"
        "AudioBitrate=77\nAudioChannels=-1\nAudioFrequency=9\nFrameRate=4\n");
    PanelWindow win;
    win.startUp();
    const OutputPanelWidgets& w = win.w;
    choose(w.profiles, 0);
    // Rows the tables lack keep the panel's choice; sizes stay within the up-downs' ranges.
    EXPECT_EQ(win.settings.audioQualityIndex, 0);
    EXPECT_EQ(win.settings.channelIndex, 0);
    EXPECT_EQ(win.settings.sampleRateIndex, 0);
    // Row 2 is the default 25.0; the file's row 4 does not replace it.
    EXPECT_EQ(win.settings.frameRateIndex, 2);
    // Only the limits of the up-downs are checked here, not which value within them a junk size
    // turns into.
    EXPECT_GE(win.settings.frameWidth, 128);
    EXPECT_LE(win.settings.frameWidth, 800);
    EXPECT_GE(win.settings.frameHeight, 96);
    EXPECT_LE(win.settings.frameHeight, 600);
    EXPECT_GE(win.settings.videoBitrate, 32);

    win.panel->runProfileCommand(kCmdDeleteProfile);
    EXPECT_EQ(win.panel->profileCount(), 0);
    EXPECT_EQ(w.profiles->count(), 0);
    // With no profile left, -1 stands for no selection; save and delete have to cope with it.
    EXPECT_EQ(win.settings.profileIndex, -1);
    // Taken once the list is empty: the three commands that follow must leave the file exactly
    // like this, without adding a section or lowering the count.
    const QByteArray empty = fileText("profiles.ini");
    win.panel->runProfileCommand(kCmdSaveProfile);
    win.panel->runProfileCommand(kCmdDeleteProfile);
    win.panel->runProfileCommand(kCmdReloadProfiles);
    EXPECT_EQ(fileText("profiles.ini"), empty);

    typeInto(w.description, "First");
    // Adding works from the empty state too and makes index 0 the current profile again.
    win.panel->runProfileCommand(kCmdAddProfile);
    EXPECT_EQ(w.profiles->count(), 1);
    EXPECT_EQ(win.settings.profileIndex, 0);
}

TEST_F(OutputPanelTest, UnwritableProfilesFileIsReported)
{
    writeFile("profiles.ini", kThreeProfiles);
    // The start happens while the file is still readable, so three profiles are in memory before
    // it is taken away.
    PanelWindow win;
    win.startUp();
    // A folder in place of the file makes every write fail, whatever the user's rights.
    ASSERT_TRUE(QFile::remove(dataPath("profiles.ini")));
    ASSERT_TRUE(QDir(dataDir.path()).mkdir("profiles.ini"));
    win.panel->runProfileCommand(kCmdAddProfile);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("profiles.ini"));
    // The failed write must not leave a fourth profile in the list that does not exist on disk.
    EXPECT_EQ(win.w.profiles->count(), 3);
    EXPECT_EQ(win.panel->profileCount(), 3);
}

// Sizes the encoders refuse, typed into the panel or found in Settings.ini or profiles.ini, end
// as the nearest size the codec takes, and that size converts.
TEST_F(OutputPanelTest, EverySizeEndsAsOneTheCodecEncodes)
{
    // The three ways a size gets into the panel. They treat values out of range differently, so
    // each has its own cases.
    enum From { kTyped, kSettingsFile, kProfile };
    struct Case {
        // `codec` is the codec written to Settings.ini before the start; the three `legal` fields
        // are the size and codec expected at the end.
        const char* name;
        From from;
        int codec;
        const char* width;
        const char* height;
        int legalWidth;
        int legalHeight;
        int legalCodec;
    };
    // H.263 sizes go to the nearest multiple of 4 and MPEG-4 sizes to the nearest even number, a
    // tie going up: 177 becomes 176, 178 becomes 180 and 401 becomes 402. Out of range, typing
    // keeps the last size, Settings.ini falls back to 128 x 96 and a profile is limited to the
    // range, so 2000 x 900 becomes 800 x 600. In 16 bits -7 reads as 65529, so it ends at the
    // maximum too.
    const Case cases[] = {
        {"typed odd, H.263", kTyped, kCodecH263, "177", "143", 176, 144, kCodecH263},
        {"typed even but not a multiple of 4, H.263", kTyped, kCodecH263, "178", "146", 180, 148, kCodecH263},
        {"typed odd beyond CIF, MPEG-4", kTyped, kCodecMpeg4, "401", "301", 402, 302, kCodecMpeg4},
        {"typed over the maximum keeps the last size", kTyped, kCodecH263, "9000", "700", 176, 144, kCodecH263},
        {"typed zero keeps the last size", kTyped, kCodecH263, "0", "0", 176, 144, kCodecH263},
        {"file odd, H.263", kSettingsFile, kCodecH263, "177", "145", 176, 144, kCodecH263},
        {"file not a multiple of 4, H.263", kSettingsFile, kCodecH263, "178", "146", 180, 148, kCodecH263},
        {"file odd, MPEG-4", kSettingsFile, kCodecMpeg4, "353", "241", 354, 242, kCodecMpeg4},
        // A size no size box offers is no size: each side takes its default.
        {"file over the maximum", kSettingsFile, kCodecH263, "1000", "700", 128, 96, kCodecH263},
        {"file zero", kSettingsFile, kCodecH263, "0", "0", 128, 96, kCodecH263},
        // The height's size rule turns a size within CIF back to H.263 at start-up.
        {"file negative", kSettingsFile, kCodecMpeg4, "-20", "-4", 128, 96, kCodecH263},
        {"profile odd, H.263", kProfile, kCodecH263, "161", "121", 160, 120, kCodecH263},
        {"profile not a multiple of 4, H.263", kProfile, kCodecH263, "242", "182", 244, 184, kCodecH263},
        {"profile over the maximum", kProfile, kCodecH263, "2000", "900", 800, 600, kCodecMpeg4},
        {"profile zero", kProfile, kCodecH263, "0", "0", 128, 96, kCodecH263},
        // Profiles set the up-downs with the values' low 16 bits: a negative size is huge.
        {"profile negative", kProfile, kCodecMpeg4, "-7", "-9", 800, 600, kCodecMpeg4},
    };

    // The source clip is made once and shared by all cases. It lives apart from the data folder.
    QTemporaryDir media;
    const std::string clip = QDir(media.path()).filePath("source.avi").toStdString();
    test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
    clipSpec.durationSec = 0.3;
    ASSERT_EQ(test::makeClip(clipSpec, clip), 0);

    for (const Case& c : cases) {
        // Adds the case's name to any failure below, which would otherwise not tell which row of
        // the table failed.
        SCOPED_TRACE(c.name);
        // All cases run in one test and share its data folder, so files left by the previous case
        // have to go.
        QFile::remove(dataPath("Settings.ini"));
        QFile::remove(dataPath("profiles.ini"));
        const QByteArray codec = QByteArray::number(c.codec);
        if (c.from == kSettingsFile) {
            writeFile("Settings.ini",
                "[Resolution Index]\nResolution Index=3\n[Resolution Width]\nResolution Width=" + QByteArray(c.width) +
                    "\n[Resolution Height]\nResolution Height=" + QByteArray(c.height) +
                    "\n[Video Codec Index]\nVideo Codec Index=" + codec + "\n");
        } else {
            // A legal 176 x 144 as the starting point, which is the "last size" the typed cases
            // fall back to. MPEG-4 written with it returns to H.263 at start-up, so for 401 x 301
            // it is the typed width that brings MPEG-4 in.
            writeFile("Settings.ini",
                "[Resolution Index]\nResolution Index=3\n[Resolution Width]\nResolution Width=176\n"
                "[Resolution Height]\nResolution Height=144\n[Video Codec Index]\n"
                "Video Codec Index=" +
                    codec + "\n");
        }
        if (c.from == kProfile)
            writeFile("profiles.ini",
                "[common]\nprofiles=1\n\n[Profile0]\nDescription=Odd\nFrameWidth=" + QByteArray(c.width) +
                    "\nFrameHeight=" + QByteArray(c.height) + "\n");
        PanelWindow win;
        win.startUp();
        const OutputPanelWidgets& w = win.w;
        if (c.from == kTyped) {
            typeInto(w.widthEdit, QString::fromLatin1(c.width));
            // Return ends the entry, after which the edit itself must show the corrected number,
            // 176 for a typed 177.
            QTest::keyClick(w.widthEdit, Qt::Key_Return);
            typeInto(w.heightEdit, QString::fromLatin1(c.height));
            QTest::keyClick(w.heightEdit, Qt::Key_Return);
        } else if (c.from == kProfile) {
            // Start-up took the size from Settings.ini; the profile's size arrives only when the
            // profile is applied.
            choose(w.profiles, 0);
        }
        const OutputSettings& s = win.settings;
        EXPECT_EQ(s.frameWidth, c.legalWidth);
        EXPECT_EQ(s.frameHeight, c.legalHeight);
        EXPECT_EQ(s.videoCodecIndex, c.legalCodec);
        EXPECT_EQ(w.widthEdit->text().toInt(), c.legalWidth);
        EXPECT_EQ(w.heightEdit->text().toInt(), c.legalHeight);

        // The conversion shows that the expected sizes are ones the encoder accepts, not just ones
        // the table claims.
        ConversionJob job;
        copyOutputSettings(s, job);
        const QString output = QDir(media.path()).filePath("out.3gp");
        job.SetSourcePath(clip.c_str());
        job.SetOutputPath(output.toStdString().c_str());
        job.m_dEndTime = 0.3;
        // A fatal check inside the loop ends the whole test, so the cases after a failed
        // conversion are not run.
        ASSERT_EQ(job.Run(), 2);
        MediaFileInfo info{};
        ASSERT_TRUE(job.ProbeFile(output.toStdString().c_str(), &info));
        // Read back from the finished file, so a size altered during encoding would be noticed.
        EXPECT_EQ(info.width, c.legalWidth);
        EXPECT_EQ(info.height, c.legalHeight);
        // Every case writes to the same name; removing the file keeps the next case from probing
        // an old result.
        QFile::remove(output);
    }
}

// Changing the codec moves the size onto the new codec's steps.
TEST_F(OutputPanelTest, ChangingTheCodecCorrectsTheSize)
{
    PanelWindow win;
    win.startUp();
    const OutputPanelWidgets& w = win.w;
    choose(w.resolution, 3);  // 176 X 144
    // The size is still within CIF, so MPEG-4 holds here only because it was chosen by hand and
    // the height is left alone.
    choose(w.videoCodec, kCodecMpeg4);
    typeInto(w.widthEdit, "178");
    QTest::keyClick(w.widthEdit, Qt::Key_Return);
    EXPECT_EQ(win.settings.frameWidth, 178);  // even: MPEG-4 takes it
    EXPECT_EQ(win.settings.videoCodecIndex, kCodecMpeg4);
    choose(w.videoCodec, kCodecH263);
    EXPECT_EQ(win.settings.videoCodecIndex, kCodecH263);
    // 178 lies halfway between 176 and 180 and goes up. The height, 144, is already a multiple of
    // 4 and stays.
    EXPECT_EQ(win.settings.frameWidth, 180);
    EXPECT_EQ(win.settings.frameHeight, 144);
    EXPECT_EQ(w.widthEdit->text(), "180");
}

// A profile carries its size limit; one without the key has none.
TEST_F(OutputPanelTest, ProfilesCarryTheSizeLimit)
{
    writeFile("profiles.ini",
        "[common]\nprofiles=2\n\n[Profile0]\nDescription=MMS\nFrameWidth=176\n"
        "FrameHeight=144\nSizeLimit=300\n\n[Profile1]\nDescription=Old\nFrameWidth=128\n"
        "FrameHeight=96\n");
    PanelWindow win;
    win.startUp();
    choose(win.w.profiles, 0);
    EXPECT_EQ(win.settings.sizeLimitKb, 300);
    choose(win.w.profiles, 1);
    // A missing key has to reset the limit to 0; otherwise the 300 of the profile applied before
    // would carry over.
    EXPECT_EQ(win.settings.sizeLimitKb, 0);

    // Set directly in the settings, which is where adding a profile takes the limit from.
    win.settings.sizeLimitKb = 100;
    typeInto(win.w.description, "Small MMS");
    win.panel->runProfileCommand(kCmdAddProfile);
    // The limit follows the frame rate, here the default row 2 because neither profile names one.
    // With a limit of 0 the key is left out, as the exact text in the test for adding profiles
    // shows.
    EXPECT_TRUE(fileText("profiles.ini").contains("Framerate=2\nSizeLimit=100\n"));
    // Going through a profile without a limit first clears the 100 set by hand, so the value
    // checked at the end can only come from the new profile.
    choose(win.w.profiles, 1);
    choose(win.w.profiles, 2);
    EXPECT_EQ(win.settings.sizeLimitKb, 100);
}

}  // namespace
}  // namespace velmora
