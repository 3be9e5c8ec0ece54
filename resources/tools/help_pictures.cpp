// Renders the pictures of the help pages from the real windows, offscreen: the main window with
// its empty list, the main window with a few files, and the progress window with its queue line.
//
//   help_pictures <output folder>
//
// Run from the build's bin folder (the skin and the bitmaps sit there). It writes PNG files;
// the settings it reads and writes live in a temporary data folder, never the user's.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <cstdio>

#include "app/app_names.h"
#include "app/main_dialog.h"
#include "app/skin.h"
#include "batch/progress_text.h"
#include "batch/progress_window.h"
#include "platform/app_paths.h"
#include "platform/prompts.h"
#include "sources/source_list.h"
#include "tests/support/clips/test_clip.h"
#include "ui_main_dialog.h"

namespace {

// No dialog may wait for an answer while the pictures are taken.
class SilentPrompts : public velmora::DesktopPrompts {
public:
    QMessageBox::StandardButton message(
        QWidget*, const QString& text, QMessageBox::Icon, QMessageBox::StandardButtons) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return QMessageBox::Ok;
    }
    void showDecoderDialog(QWidget*, const QString&) override {}
};

bool save(QWidget* window, const QString& path)
{
    QApplication::processEvents();
    QTest::qWait(200);
    const bool ok = window->grab().save(path, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

QString makeClip(
    const QString& folder, const char* name, velmora::test::ClipKind kind, int width, int height, double seconds)
{
    velmora::test::ClipSpec clipSpec = velmora::test::presetClip(kind);
    clipSpec.width = width;
    clipSpec.height = height;
    clipSpec.durationSec = seconds;
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    return velmora::test::makeClip(clipSpec, path.toStdString()) == 0 ? path : QString();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::setUpApplicationNames();
    if (argc < 2) {
        std::fprintf(stderr, "usage: help_pictures <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir data;
    QTemporaryDir media;
    velmora::setDataFolder(data.path());
    SilentPrompts silent;
    velmora::setPrompts(&silent);
    velmora::loadSkin(velmora::programFile(QStringLiteral("plumcrest.smf")));

    bool ok = true;
    {
        velmora::MainDialog window;
        window.ui().outputFolderEdit->setText(QStringLiteral("/home/me/Velmora3GPFolder/"));
        window.show();
        ok = QTest::qWaitForWindowExposed(&window) && ok;
        ok = save(&window, out + QStringLiteral("/main-window-empty.png")) && ok;

        const QString folder = media.path();
        QStringList clips;
        clips << makeClip(folder, "holiday.avi", velmora::test::ClipKind::Avi, 320, 240, 4.0)
              << makeClip(folder, "birthday.mov", velmora::test::ClipKind::Mov, 480, 360, 2.0)
              << makeClip(folder, "concert.wmv", velmora::test::ClipKind::Wmv, 320, 240, 3.0);
        clips.removeAll(QString());
        window.sourceList().AddFiles(clips);
        QTreeWidget* list = window.ui().sourceList;
        if (list->topLevelItemCount() > 0)
            list->setCurrentItem(list->topLevelItem(0));
        ok = save(&window, out + QStringLiteral("/main-window.png")) && ok;

        velmora::ProgressWindow progress(&window);
        progress.Show(QStringLiteral("Converting /home/me/Videos/holiday.avi"), velmora::ProgressWindow::kStopMode);
        const velmora::ProgressLine line = velmora::FormatProgressLine(38000, 475, 1000);
        progress.Update(line.percent, line.text);
        progress.UpdateQueue(velmora::FormatQueueLine(3, 5, 190));
        // Three files at once: the first in the window's own bar, the others in rows of their own.
        progress.SetStopAllOffered(true);
        progress.SetCaption(QStringLiteral("Converting 3 files"));
        progress.StartFile(0, QStringLiteral("/home/me/Videos/holiday.avi"));
        progress.Update(line.percent, line.text);
        progress.StartFile(1, QStringLiteral("/home/me/Videos/birthday.mov"));
        const velmora::ProgressLine second = velmora::FormatProgressLine(21000, 610, 1000);
        progress.UpdateFile(1, second.percent, second.text);
        progress.StartFile(2, QStringLiteral("/home/me/Videos/concert.wmv"));
        const velmora::ProgressLine third = velmora::FormatProgressLine(4000, 90, 1000);
        progress.UpdateFile(2, third.percent, third.text);
        ok = QTest::qWaitForWindowExposed(&progress) && ok;
        ok = save(&progress, out + QStringLiteral("/progress-window.png")) && ok;
        progress.Close();
    }
    velmora::setPrompts(nullptr);
    return ok ? 0 : 1;
}
