// The main window as people expect it: a steady size, the keys for deleting and adding files,
// the hint in the empty list, the add-files dialog opening where it was used last, and the
// secondary windows dressed like the others.
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "app/loading_window.h"
#include "app/main_dialog.h"
#include "app/skin.h"
#include "batch/progress_window.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "sources/source_list.h"
#include "tests/support/answering_prompts.h"
#include "tests/support/clips/test_clip.h"
#include "ui_main_dialog.h"

namespace velmora {
namespace {

struct Conveniences : ::testing::Test {
    Conveniences() { setDataFolder(data.path()); }
    ~Conveniences() override { setDataFolder(QString()); }

    QString MakeClip(const QString& folder, const QString& name)
    {
        QDir().mkpath(folder);
        test::ClipSpec clipSpec = test::presetClip(test::ClipKind::Avi);
        clipSpec.durationSec = 0.3;
        const QString path = folder + "/" + name;
        std::string error;
        EXPECT_EQ(test::makeClip(clipSpec, path.toStdString(), &error), 0) << error;
        return path;
    }
    void ShowActive(QWidget& window)
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QTemporaryDir data;
    QTemporaryDir media;
    test::AnsweringPrompts answers;
};

TEST_F(Conveniences, TheWindowHasTheLayoutsSizeAndKeepsItWithTheLongTimeText)
{
    MainDialog window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Ui::MainDialog& ui = window.ui();
    // 500 x 364 dialog units at 96 dpi, give or take the fonts of the machine.
    std::printf("[ size     ] main window %dx%d\n", window.width(), window.height());
    EXPECT_NEAR(window.width(), 750, 6);
    EXPECT_NEAR(window.height(), 592, 6);
    // The source list is as tall as its row asks, no taller.
    EXPECT_EQ(ui.sourceList->height(), ui.sourceList->minimumHeight());

    const QSize before = window.size();
    const QRect label = ui.positionText->geometry();
    const QRect slider = ui.positionSlider->geometry();
    const QRect group = ui.outputSettingsGroup->geometry();
    for (const char* text : {"Can't be seeked!", "00:00:00", "Can't be seeked!", "01:02:03"}) {
        ui.positionText->setText(QString::fromLatin1(text));
        QApplication::processEvents();
        EXPECT_EQ(window.size(), before) << text;
        EXPECT_EQ(ui.positionText->geometry(), label) << text;
        EXPECT_EQ(ui.positionSlider->geometry(), slider) << text;
        EXPECT_EQ(ui.outputSettingsGroup->geometry(), group) << text;
    }
}

TEST_F(Conveniences, TheListShowsThreeWholeRowsAtTheWindowsSizeInTextLikeTheControls)
{
    MainDialog window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Ui::MainDialog& ui = window.ui();
    const QString folder = media.path();
    ASSERT_EQ(window.sourceList().AddFiles(
                  {MakeClip(folder, "one.avi"), MakeClip(folder, "two.avi"), MakeClip(folder, "three.avi")}),
        3);
    QApplication::processEvents();
    const QRect shown = ui.sourceList->viewport()->rect();
    for (int row = 0; row < 3; ++row) {
        const QRect rect = ui.sourceList->visualItemRect(ui.sourceList->topLevelItem(row));
        EXPECT_TRUE(shown.contains(rect)) << "row " << row << " is cut: " << rect.y() << "+" << rect.height();
    }
    // Within a step of the controls' text size.
    EXPECT_NEAR(ui.sourceList->font().pointSizeF(), ui.profileCombo->font().pointSizeF(), 1.01);
}

TEST_F(Conveniences, TheEmptyListShowsAQuietHint)
{
    MainDialog window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QLabel* hint = window.sourceList().emptyHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().contains("Add"));
    EXPECT_TRUE(hint->text().contains("drop"));
    // It covers the list's inside and lets drops and clicks through.
    EXPECT_EQ(hint->parentWidget(), window.ui().sourceList->viewport());
    EXPECT_EQ(hint->geometry(), window.ui().sourceList->viewport()->rect());
    EXPECT_TRUE(hint->testAttribute(Qt::WA_TransparentForMouseEvents));

    window.sourceList().AddFiles({MakeClip(media.path(), "a.avi")});
    EXPECT_FALSE(hint->isVisible());
    window.ui().sourceList->setCurrentItem(window.ui().sourceList->topLevelItem(0));
    window.sourceList().DeleteSelected();
    EXPECT_TRUE(hint->isVisible());
}

TEST_F(Conveniences, DeleteRemovesTheSelectedRowOnlyFromTheList)
{
    MainDialog window;
    ShowActive(window);
    QTreeWidget* list = window.ui().sourceList;
    const QString first = MakeClip(media.path(), "first.avi");
    const QString second = MakeClip(media.path(), "second.avi");
    ASSERT_EQ(window.sourceList().AddFiles({first, second}), 2);
    // The keyboard is back in the main window once the loading window has gone.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Nothing selected: nothing goes.
    list->clearSelection();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(window.sourceList().count(), 2);

    list->setCurrentItem(list->topLevelItem(0));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(window.sourceList().count(), 1);
    EXPECT_EQ(window.sourceList().entries()[0].path, second);
    EXPECT_EQ(window.sourceList().items().size(), 1u);  // the records follow, as for the button

    // Delete in the output folder edit edits the text, it does not remove a file.
    list->setCurrentItem(list->topLevelItem(0));
    QLineEdit* folder = window.ui().outputFolderEdit;
    folder->setFocus();
    folder->setCursorPosition(0);
    const QString text = folder->text();
    QTest::keyClick(folder, Qt::Key_Delete);
    EXPECT_EQ(window.sourceList().count(), 1);
    EXPECT_EQ(folder->text(), text.mid(1));
}

TEST_F(Conveniences, CtrlOAddsFilesAndTheDialogReopensInTheFolderUsedLast)
{
    const QString folder = media.filePath("holiday");
    const QString clip = MakeClip(folder, "beach.avi");
    {
        MainDialog window;
        ShowActive(window);
        answers.files = {clip};
        // From wherever the focus is in the window.
        window.ui().outputFolderEdit->setFocus();
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(answers.openFolders.size(), 1);
        EXPECT_EQ(window.sourceList().count(), 1);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        // Cancelled: the folder stays.
        answers.files.clear();
        QTest::keyClick(window.ui().sourceList, Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(answers.openFolders.size(), 2);
        EXPECT_EQ(answers.openFolders[1], QDir::toNativeSeparators(folder));
    }
    // Kept in Settings.ini, and the next start opens the dialog there.
    EXPECT_EQ(ini::readString(data.filePath("Settings.ini"), "Add Files Folder", "Add Files Folder"),
        QDir::toNativeSeparators(folder));
    MainDialog again;
    again.sourceList().OnButtonaddfile();
    ASSERT_EQ(answers.openFolders.size(), 3);
    EXPECT_EQ(answers.openFolders[2], QDir::toNativeSeparators(folder));
}

// With the skin on, the progress window is plum like the other dialogs and the loading window
// has a dark border that sets it off from the main window it disables.
TEST(SkinnedWindows, ProgressAndLoadingWindowsWearTheSkin)
{
    ASSERT_TRUE(loadSkin(programFile("plumcrest.smf")));
    QWidget owner;
    owner.resize(400, 300);
    owner.show();

    ProgressWindow progress(&owner);
    EXPECT_EQ(progress.property("skin").toString(), "GenDialog");
    progress.Show("Converting a.avi", ProgressWindow::kStopMode);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    const QImage face = progress.grab().toImage();
    const QColor paper = face.pixelColor(2, face.height() / 2);
    // The skin's paper is a pale plum (more red and blue than green); the plain look is grey.
    EXPECT_GT(paper.red() - paper.green(), 3) << qPrintable(paper.name());
    EXPECT_GT(paper.blue() - paper.green(), 3) << qPrintable(paper.name());
    progress.Close();

    LoadingWindow loading(&owner);
    loading.show();
    ASSERT_NE(loading.window(), nullptr);
    auto* frame = loading.window()->findChild<QFrame*>("loadingFrame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(loading.window()->property("skin").toString(), "GenDialog");
    const QImage look = loading.window()->grab().toImage();
    const QColor edge = look.pixelColor(0, look.height() / 2);
    const QColor inside = look.pixelColor(look.width() / 2, 2);
    EXPECT_LT(edge.lightness(), 110) << qPrintable(edge.name());
    EXPECT_GT(inside.lightness(), 200) << qPrintable(inside.name());
    loading.hide();

    qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace velmora
