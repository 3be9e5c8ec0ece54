#include <QAbstractButton>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <set>

#include "app/about_dialog.h"
#include "app/help_viewer.h"
#include "preview/preview_player.h"
#include "ui_help_viewer.h"
#include "app/advanced_settings_dialog.h"
#include "widgets/image_button.h"
#include "widgets/link_file.h"
#include "app/main_dialog.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/next_modal.h"
#include "tests/support/url_catcher.h"
#include "ui_advanced_settings_dialog.h"
#include "ui_main_dialog.h"

namespace velmora {
namespace {

// A new temporary folder per test keeps settings from passing between tests. The path is set
// before a test body builds a window, because the window takes its settings from there as it is
// built.
struct MainDialogFixture : ::testing::Test {
    MainDialogFixture() { setDataFolder(data.path()); }
    ~MainDialogFixture() override { setDataFolder(QString()); }
    QString settingsFile() const { return data.filePath("Settings.ini"); }

    QTemporaryDir data;
    test::AnsweringPrompts answers;
};

TEST_F(MainDialogFixture, EveryControlOfTheTemplateIsThere)
{
    MainDialog window;
    const std::set<int> expected = {1000, 1001, 1002, 1003, 1006, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016,
        1017, 1018, 1021, 1024, 1025, 1026, 1027, 1028, 1029, 1032, 1033, 1034, 1037, 1038, 1039, 1066, 1074, 1075,
        1076, 1077, 1078, 1079, 1080, 1081, 1084, 1085, 1090, 1091, 1092};
    std::set<int> found;
    // findChildren() goes through the whole tree, including windows owned by this one, hence the
    // check of window() below.
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const QVariant id = w->property("controlId");
        if (!id.isValid() || w->window() != &window)  // secondary windows have their own ids
            continue;
        EXPECT_FALSE(w->objectName().isEmpty());
        // The id -1 may stand on several controls, so it is kept out of the set; other ids must be
        // unique, and insert() reports a repeat through second.
        if (id.toInt() != -1) {
            EXPECT_TRUE(found.insert(id.toInt()).second) << "twice: " << id.toInt();
        }
    }
    // Comparing whole sets catches a missing id as well as an extra one.
    EXPECT_EQ(found, expected);
    EXPECT_EQ(window.windowTitle(), "Velmora 3GP Video Converter");
}

TEST_F(MainDialogFixture, ListsHoldTheirItems)
{
    MainDialog window;
    Ui::MainDialog& ui = window.ui();
    // The lists are compared in order and to the letter, including the blanks at the end of "25.0
    // " and "29.97 ". Order matters because settings such as frameRateIndex hold a row number:
    // moving an item would make a kept number select something else.
    const struct {
        QComboBox* box;
        QStringList items;
    } cases[] = {
        {ui.resolutionCombo,
            {"128 X 96", "160 x 120", "176 X 120", "176 X 144", "192 X 144", "240 X 180", "320 X 200", "320 X 240",
                "352 X 240", "352 X 288", "720 X 480", "720 X 576"}},
        {ui.audioQualityCombo,
            {"12 kbps", "32 kbps", "48 kbps", "56 kbps", "64 kbps", "80 kbps", "96 kbps", "112 kbps", "128 kbps",
                "160 kbps", "192 kbps", "224 kbps", "256 kbps", "320 kbps", "384 kbps"}},
        {ui.frameRateCombo, {"14.985", "23.975", "25.0  ", "29.97 "}},
        {ui.channelsCombo, {"1 Channels, Mono"}},
        {ui.sampleRateCombo, {"8000 hz"}},
        {ui.videoCodecCombo, {"H263", "Mpeg4", "H264"}},
        {ui.soundCodecCombo, {"AMR-NB", "AMR-WB", "AAC-LC"}},
        {ui.outputTypeCombo, {"3GP", "3G2"}},
        {ui.aspectRatioCombo, {"4:3", "16:9"}},
    };
    for (const auto& c : cases) {
        QStringList items;
        for (int i = 0; i < c.box->count(); ++i)
            items << c.box->itemText(i);
        EXPECT_EQ(items, c.items) << c.box->objectName().toStdString();
    }
}

TEST_F(MainDialogFixture, ShownWindowHasHiddenControlsHiddenAndNoClippedText)
{
    MainDialog window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Ui::MainDialog& ui = window.ui();
    // The element type is spelled out because the pointers are of different widget classes, from
    // which no common type would be deduced.
    for (QWidget* hidden : std::initializer_list<QWidget*>{ui.aspectRatioLabel, ui.aspectRatioCombo, ui.audioNumberEdit,
             ui.audioNumberSpin, ui.volumeLabel, ui.volumeText, ui.volumeSlider})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    for (QWidget* shown : std::initializer_list<QWidget*>{ui.sourceList, ui.previewScreen, ui.startButton,
             ui.positionSlider, ui.outputSettingsGroup, ui.advancedButton})
        EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();

    // sizeHint() is the room the text asks for, so a narrower label would cut it off. Hidden
    // labels are passed over, as no text of theirs is seen.
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisible()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
        }
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // Image buttons are left out because they show a picture, and buttons without text have
        // nothing to clip.
        if (button->isVisible() && !qobject_cast<CImageButton*>(button) && !button->text().isEmpty()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
        }
    }
    for (QComboBox* box : window.findChildren<QComboBox*>()) {
        if (box->isVisible() && box != ui.profileCombo) {
            EXPECT_GE(box->width(), box->sizeHint().width()) << box->objectName().toStdString();
        }
    }
}

TEST_F(MainDialogFixture, SourceListAndImageButtonsHaveTheirLook)
{
    MainDialog window;
    Ui::MainDialog& ui = window.ui();
    QTreeWidget* list = ui.sourceList;
    EXPECT_EQ(list->columnCount(), 1);
    EXPECT_TRUE(list->isHeaderHidden());
    EXPECT_FALSE(list->rootIsDecorated());
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);

    const struct {
        CImageButton* button;
        const char* tip;
        bool hand;
    } buttons[] = {
        {ui.addFilesButton, "Add Video files", false},
        {ui.deleteFileButton, "Delete", false},
        {ui.moveUpButton, "Move Up", false},
        {ui.moveDownButton, "Move Down", false},
        {ui.editMovieButton, "Edit Movie", false},
        {ui.browseFolderButton, "Select output folder", false},
        {ui.aboutButton, "About", true},
        {ui.helpButton, "Help", true},
        {ui.homeButton, "Home", true},
        {ui.playButton, "Play", true},
        {ui.stopButton, "Stop", true},
        {ui.startButton, "Start now (Ctrl+Return)", true},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->toolTip(), b.tip);
        EXPECT_FALSE(b.button->CurrentImage().isNull()) << b.tip;
        EXPECT_TRUE(b.button->IsTransparent()) << b.tip;
        // Compared with the flag in both directions: a hand on one of the six list and folder
        // buttons fails just as a missing one on Play does.
        EXPECT_EQ(b.button->cursor().shape() == Qt::PointingHandCursor, b.hand) << b.tip;
    }
    // Of the bitmap buttons only Stop shows a frame.
    EXPECT_TRUE(ui.stopButton->HasBorder());
    EXPECT_FALSE(ui.startButton->HasBorder());
    EXPECT_FALSE(ui.aboutButton->HasBorder());
    EXPECT_TRUE(ui.addFilesButton->HasBorder());
    EXPECT_EQ(ui.profileMenuButton->text(), "...");
    EXPECT_NE(ui.profileMenuButton->AttachedMenu(), nullptr);

    EXPECT_EQ(ui.positionSlider->minimum(), 0);
    EXPECT_EQ(ui.positionSlider->maximum(), 100);
    EXPECT_EQ(ui.positionSlider->pageStep(), 5);
    EXPECT_FALSE(window.windowIcon().isNull());
}

TEST_F(MainDialogFixture, EnterAndEscapeLeaveTheWindowOpenAndTheCloseBoxEndsIt)
{
    MainDialog window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.ui().outputFolderEdit->setFocus();
    test::UrlCatcher files("file");
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_F1}) {
        // Keys go to the window itself, where a plain QDialog would close on Escape and press its
        // default button on Enter.
        QTest::keyClick(&window, key);
        EXPECT_TRUE(window.isVisible()) << key;
    }
    // F1 opens the help pages, as the Help button does.
    ASSERT_EQ(files.opened.size(), 1);
    EXPECT_EQ(files.opened[0].toLocalFile(), programFile("help/overview.htm"));
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

// The window can be resized: larger, the list shows more rows; smaller than its controls (a
// small screen at a large scale), every control can still be scrolled to; the size is kept.
TEST_F(MainDialogFixture, TheWindowGrowsShrinksAndKeepsItsSize)
{
    {
        MainDialog window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        Ui::MainDialog& ui = window.ui();
        const int listHeight = ui.sourceList->height();
        EXPECT_EQ(ui.previewScreen->size(), QSize(286, 200)) << "at its natural size the window looks as it did";
        // Of the 300 pixels added to the height, the list and the preview must take at least 120
        // each, which leaves up to 60 for spacing and rounding.
        window.resize(window.width() + 200, window.height() + 300);
        // Lets the layout settle; sizes read before it could still be the old ones.
        QApplication::processEvents();
        // The list and the preview share the new height; the preview keeps its shape.
        EXPECT_GE(ui.sourceList->height(), listHeight + 120) << "the list shows more rows";
        EXPECT_GE(ui.sourceList->width(), 686 + 150);
        EXPECT_GE(ui.previewScreen->height(), 200 + 120) << "the preview grows";
        // The shape is 286 / 200 = 1.43. At a height of 320 the width should be about 458, and the
        // tolerance of 0.02 allows some 6 pixels either way for whole-pixel rounding.
        EXPECT_NEAR(static_cast<double>(ui.previewScreen->width()) / ui.previewScreen->height(), 286.0 / 200, 0.02);
        EXPECT_EQ(window.previewPlayer().BackBuffer().size(), ui.previewScreen->size()) << "the background is drawn anew";

        // Less than the controls need, so the size check fails if their minimum sizes hold the
        // window open wider.
        window.resize(520, 400);
        QApplication::processEvents();
        EXPECT_EQ(window.size(), QSize(520, 400));
        // Start stays in view at the window's foot; the rest is reached by scrolling.
        EXPECT_FALSE(ui.content->isAncestorOf(ui.startButton));
        // visibleRegion() leaves out what is clipped or covered, so equal rectangles mean that no
        // edge of the button is cut off.
        EXPECT_EQ(ui.startButton->visibleRegion().boundingRect(), ui.startButton->rect());
        for (QWidget* control : std::initializer_list<QWidget*>{ui.advancedButton, ui.browseFolderButton}) {
            ui.contentScroll->ensureWidgetVisible(control);
            QApplication::processEvents();
            const QRect shown = ui.contentScroll->viewport()->rect();
            // The control's place is worked out in viewport coordinates after scrolling, so
            // contains() means it is wholly in view, not just partly.
            const QRect at(control->mapTo(ui.contentScroll->viewport(), QPoint(0, 0)), control->size());
            EXPECT_TRUE(shown.contains(at)) << control->objectName().toStdString() << " cannot be reached";
        }
        // Differs from the natural size and from both sizes used above, so the second window can
        // have it from the kept settings alone.
        window.resize(780, 640);
        window.close();
    }
    MainDialog again;
    EXPECT_EQ(again.size(), QSize(780, 640)) << "the size is kept for the next start";
}

TEST_F(MainDialogFixture, TheWindowSaysWhenTheComputerWillBeSwitchedOff)
{
    {
        MainDialog window;
        window.show();
        EXPECT_FALSE(window.ui().powerOffNotice->isVisible());
        window.settings().shutDown = true;
        window.close();
    }
    MainDialog again;  // the switch is kept: the next start shows it at once
    again.show();
    EXPECT_TRUE(again.ui().powerOffNotice->isVisible());
    EXPECT_TRUE(again.ui().powerOffNotice->text().contains("switched off"));
}

TEST_F(MainDialogFixture, ClosingWritesTheSettings)
{
    {
        MainDialog window;
        window.settings().fileNumber = 20009;
        window.settings().shutDown = true;
        window.settings().twoPass = false;  // unlike the shut-down switch, so a key mix-up shows
        // Nothing is on disk yet, so the file found after close() was written by close().
        EXPECT_FALSE(QFile::exists(settingsFile()));
        window.show();
        window.close();
        // Written as the window closes, while it can still tell a failure.
        EXPECT_TRUE(QFile::exists(settingsFile()));
    }
    ASSERT_TRUE(QFile::exists(settingsFile()));
    // The fallback values, 0, 0 and 1, differ from the expected 20009, 1 and 0, so a key that is
    // missing or misspelt fails instead of passing on its default.
    EXPECT_EQ(ini::readInt(settingsFile(), "Video File Number", "Video File Number", 0), 20009);
    EXPECT_EQ(ini::readInt(settingsFile(), "Shutdown Computer", "Shutdown Computer", 0), 1);
    EXPECT_EQ(ini::readInt(settingsFile(), "2 Pass Encode", "2 Pass Encode", 1), 0);

    MainDialog again;
    EXPECT_EQ(again.settings().fileNumber, 20009);
    EXPECT_TRUE(again.settings().shutDown);
    EXPECT_FALSE(again.settings().twoPass);
}

TEST_F(MainDialogFixture, AdvancedSettingsOkStoresAndCancelKeeps)
{
    MainDialog window;
    window.settings().twoPass = false;
    window.settings().shutDown = false;
    window.settings().fileNumber = 20005;

    // The callback runs while the dialog is open and has to close it, or the click below would not
    // return.
    test::OnNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<AdvancedSettingsDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->ui().fileNumberEdit->text(), "20005");
        dialog->ui().twoPassCheck->setChecked(true);
        dialog->ui().shutdownCheck->setChecked(true);
        dialog->ui().cancelButton->click();
    });
    window.ui().advancedButton->click();
    EXPECT_FALSE(window.settings().twoPass);
    EXPECT_FALSE(window.settings().shutDown);

    test::OnNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<AdvancedSettingsDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Ticked anew because the cancelled tick must not have been stored. The shut-down box is
        // left alone here, so the check after OK also shows that its tick from the cancelled
        // dialog did not come back.
        dialog->ui().twoPassCheck->setChecked(true);
        dialog->ui().fileNumberEdit->setText("31");
        dialog->ui().okButton->click();
    });
    window.ui().advancedButton->click();
    EXPECT_TRUE(window.settings().twoPass);
    EXPECT_FALSE(window.settings().shutDown);
    EXPECT_EQ(window.settings().fileNumber, 31);
}

TEST_F(MainDialogFixture, AboutOpensModally)
{
    MainDialog window;
    bool opened = false;
    test::OnNextModal([&opened](QWidget* modal) {
        opened = qobject_cast<AboutDialog*>(modal) != nullptr;
        static_cast<QDialog*>(modal)->accept();
    });
    window.ui().aboutButton->click();
    EXPECT_TRUE(opened);
}

TEST_F(MainDialogFixture, HelpOpensTheOverviewPageAndHomeTheHomePage)
{
    test::UrlCatcher files("file");
    test::UrlCatcher web("https");
    MainDialog window;
    window.ui().helpButton->click();
    ASSERT_EQ(files.opened.size(), 1);
    const QString page = files.opened[0].toLocalFile();
    EXPECT_EQ(page, programFile("help/overview.htm"));
    EXPECT_TRUE(QFileInfo(page).isFile());

    window.ui().homeButton->click();
    // The expected address is read through ReadLink(), where 0 means success, so the test does not
    // depend on what the address is.
    QString home;
    ASSERT_EQ(ReadLink("Home page", home), 0);
    ASSERT_EQ(web.opened.size(), 1);
    EXPECT_EQ(web.opened[0], QUrl(home));
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(MainDialogFixture, WithoutAnOpenerHelpOpensInTheProgramAndHomeSaysWhy)
{
    // A desktop with no browser and no xdg-open: nothing on the search path opens anything.
    QTemporaryDir emptyPath;
    // PATH belongs to the whole process, so it is put back after the second click and before the
    // next ASSERT, which could otherwise end the test and leave later ones without their programs.
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toUtf8());
    MainDialog window;
    QString shown;
    test::OnNextModal([&shown](QWidget* modal) {
        if (auto* viewer = qobject_cast<HelpViewer*>(modal)) {
            shown = viewer->ui().pageView->source().toLocalFile() + "\n" + viewer->ui().pageView->toPlainText();
            viewer->ui().closeButton->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            // Closes a dialog that is not the viewer, so the click returns; shown then stays empty
            // and the checks below fail instead of the test hanging.
            dialog->reject();
        }
    });
    window.ui().helpButton->click();
    EXPECT_TRUE(shown.startsWith(programFile("help/overview.htm") + "\n")) << shown.toStdString();
    EXPECT_GT(shown.size(), 200) << "the page's text is shown";

    window.ui().homeButton->click();
    qputenv("PATH", savedPath);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].startsWith("Unable to open the home page ")) << answers.messages[0].toStdString();
}

// The disk refuses the settings (here: a file-size limit of nothing, as a full disk does): the
// earlier file stays whole and the window says that the changes were not kept.
TEST_F(MainDialogFixture, ASettingsSaveThatFailsIsToldAndKeepsTheEarlierFile)
{
    {
        MainDialog first;
        first.close();
    }
    QFile before(settingsFile());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray earlier = before.readAll();
    before.close();
    // An empty file would make the comparison at the end prove nothing.
    ASSERT_FALSE(earlier.isEmpty());
    {
        MainDialog window;
        window.show();
        // Picks a value unlike the present one, 50 becoming 60 and anything else 50, so there is a
        // change to save and a file that was rewritten after all would differ.
        window.ui().volumeSlider->setValue(window.ui().volumeSlider->value() == 50 ? 60 : 50);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit none = saved;
        // Just the soft limit is lowered; with the hard limit untouched, the process may raise it
        // again without special rights.
        none.rlim_cur = 0;
        // Going over the limit sends SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error the window can report, so this comes before setrlimit().
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &none);
        window.close();
        // Lifted before the window is destroyed at the end of the block: a second save from there
        // would now succeed and show as changed bytes in the comparison below.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_TRUE(answers.messages[0].startsWith("Your settings could not be saved to " + settingsFile()))
            << answers.messages[0].toStdString();
    }
    QFile after(settingsFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), earlier) << "the destroyed window did not try again behind the message";
}

// A kept size far too small to use (a hand-edited Width=1) gives the window its own size.
TEST_F(MainDialogFixture, AnUnusableKeptSizeGivesTheWindowItsOwnSize)
{
    // Taken from a window built with no settings file, so it is the size used when none is kept.
    QSize natural;
    {
        MainDialog window;
        natural = window.size();
    }
    QFile f(settingsFile());
    // WriteOnly empties an existing file first, so nothing but the two size lines is read by the
    // next window.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Window Size]\nWidth=1\nHeight=1\n");
    f.close();
    MainDialog window;
    EXPECT_EQ(window.size(), natural);
}

TEST_F(MainDialogFixture, JunkSettingsAndProfilesStartWithUsableValues)
{
    auto write = [this](const char* name, const QByteArray& text) {
        QFile f(data.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Covers several ways a number can be bad: 99999999999 does not fit a 32-bit int, whose
    // largest value is 2147483647, -3 lies below the first row, and abc is no number at all.
    // Broken section lines and bytes that are not UTF-8 follow.
    write("Settings.ini",
        "garbage\n[Resolution Index]\nResolution Index=99999999999\n[Video Bitrate]\n"
        "Video Bitrate=-77777777777\n[Framerate Index]\nFramerate Index=-3\n"
        "[Volume]\nVolume=abc\n[Temp Folder]\n\x01\x02=\xff\xfe\n[[[\n=\n");
    // The count claims 2147483647 profiles while a single section follows, so a reader that
    // believed it would loop or reserve memory for entries that are not there.
    write("profiles.ini", "[common]\nprofiles=2147483647\n[Profile0]\nFrameWidth=1e9\n\0\0junk");
    {
        MainDialog window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const OutputSettings& s = window.settings();
        // The index must name an existing row, 0 to 3 for the four frame rates, since the kept -3
        // would select nothing.
        EXPECT_GE(s.frameRateIndex, 0);
        EXPECT_LT(s.frameRateIndex, window.ui().frameRateCombo->count());
        EXPECT_GE(s.volume, 0);
        EXPECT_LE(s.volume, 200);
        window.close();
    }
    EXPECT_TRUE(QFile::exists(settingsFile()));
}

}  // namespace
}  // namespace velmora
