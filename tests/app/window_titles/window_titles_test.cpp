// Every window's caption as the window manager receives it (_NET_WM_NAME of its X window), not
// only as the widget holds it: a display name set on the application is appended on the way to
// the window manager, and only this side shows it.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include "app/about_dialog.h"
#include "app/advanced_settings_dialog.h"
#include "app/decoder_dialog.h"
#include "app/main_dialog.h"
#include "batch/progress_window.h"
#include "platform/app_paths.h"
#include "platform/prompts.h"
#include "preview/movie_editor_dialog.h"
#include "tests/support/answering_prompts.h"

namespace velmora {
namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The title the window manager reads from the window: its _NET_WM_NAME property.
QString WindowManagerTitle(QWidget* widget)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return QStringLiteral("<not on X11>");
    xcb_connection_t* connection = x11->connection();
    const auto window = static_cast<xcb_window_t>(widget->window()->winId());
    // The program's own connection: the reply comes after every title change it has sent.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection,
        xcb_get_property(
            connection, 0, window, Atom(connection, "_NET_WM_NAME"), Atom(connection, "UTF8_STRING"), 0, 4096),
        nullptr);
    if (!reply)
        return QStringLiteral("<no reply>");
    const QString title = QString::fromUtf8(
        static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return title;
}

QString ShownTitle(QWidget* window)
{
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return WindowManagerTitle(window);
}

// The title of the next modal dialog as the window manager sees it; the dialog is then closed.
void TitleOfNextModal(QString* title)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [title, poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            QTimer::singleShot(10, *poll);
            return;
        }
        *title = WindowManagerTitle(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    };
    QTimer::singleShot(0, *poll);
}

struct WindowTitles : ::testing::Test {
    WindowTitles() { setDataFolder(data.path()); }
    ~WindowTitles() override { setDataFolder(QString()); }
    QTemporaryDir data;
    test::AnsweringPrompts answers;
};

// The fault this guards against, seen the way the tests below look: with a display name on the
// application, a secondary window's caption reaches the window manager with a suffix.
TEST_F(WindowTitles, TheWindowManagerSeesADisplayNameSuffix)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora 3GP Video Converter"));
    {
        AdvancedSettingsDialog dialog(false, 20005, false);
        EXPECT_EQ(ShownTitle(&dialog), QString::fromUtf8("Advanced Settings \u2014 Velmora 3GP Video Converter"));
    }
    // An empty display name appends nothing again.
    QApplication::setApplicationDisplayName(QString());
    AdvancedSettingsDialog dialog(false, 20005, false);
    EXPECT_EQ(ShownTitle(&dialog), QStringLiteral("Advanced Settings"));
}

TEST_F(WindowTitles, EveryWindowHasExactlyItsCaption)
{
    const struct {
        const char* caption;
        std::function<std::unique_ptr<QWidget>()> make;
    } windows[] = {
        {"Velmora 3GP Video Converter", [] { return std::make_unique<MainDialog>(); }},
        {"Advanced Settings", [] { return std::make_unique<AdvancedSettingsDialog>(false, 20005, false); }},
        {"About Velmora 3GP Video Converter", [] { return std::make_unique<AboutDialog>(); }},
        {"Information", [] { return std::make_unique<DecoderDialog>(); }},
        {"Movie Editor", [] { return std::make_unique<MovieEditorDialog>(); }},
    };
    for (const auto& w : windows) {
        std::unique_ptr<QWidget> window = w.make();
        EXPECT_EQ(ShownTitle(window.get()), QString::fromUtf8(w.caption));
        EXPECT_EQ(window->windowHandle()->title(), QString::fromUtf8(w.caption));
    }

    // The progress window, captioned for the file it converts.
    QWidget owner;
    owner.show();
    ProgressWindow progress(&owner);
    progress.Show(QStringLiteral("Converting /home/me/Videos/holiday.avi"), ProgressWindow::kStopMode);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    EXPECT_EQ(WindowManagerTitle(&progress), QStringLiteral("Converting /home/me/Videos/holiday.avi"));
    progress.Close();
}

TEST_F(WindowTitles, TheDesktopDialogsHaveExactlyTheirCaptions)
{
    DesktopPrompts desktop;
    QWidget owner;
    owner.show();
    QString title;

    TitleOfNextModal(&title);
    desktop.message(&owner, QStringLiteral("Mission accomplished!"), QMessageBox::Information, QMessageBox::Ok);
    EXPECT_EQ(title, QStringLiteral("Velmora 3GP Video Converter"));

    title.clear();
    TitleOfNextModal(&title);
    desktop.messageOffering(
        &owner, QStringLiteral("Mission accomplished!"), QMessageBox::Information, QStringLiteral("Open Folder"));
    EXPECT_EQ(title, QStringLiteral("Velmora 3GP Video Converter"));

    title.clear();
    TitleOfNextModal(&title);
    desktop.openFiles(&owner, QStringLiteral("Open"), data.path(), QStringLiteral("All (*)"));
    EXPECT_EQ(title, QStringLiteral("Open"));

    title.clear();
    TitleOfNextModal(&title);
    desktop.browseFolder(&owner, QStringLiteral("Select output folder"), data.path());
    EXPECT_EQ(title, QStringLiteral("Select output folder"));
}

}  // namespace
}  // namespace velmora
