// The windowed program: skin, main window, and the start-up check of the codec library. File
// names on the command line are added to the list; when a window of this user is already
// running, they are handed to it and this start ends.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "app/app_names.h"
#include "app/app_prompts.h"
#include "app/button_art.h"
#include "app/external_files.h"
#include "app/main_dialog.h"
#include "app/skin.h"
#include "app/startup_check.h"
#include "app/startup_report.h"
#include "app/translations.h"
#include "platform/app_paths.h"
#include "platform/quit_signals.h"
#include "platform/single_instance.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmora::setUpApplicationNames();
    velmora::installTranslations(QLocale::system());

    const QStringList files = velmora::absoluteFileArguments(QApplication::arguments().mid(1), QDir::currentPath());
    velmora::SingleInstance instance;
    if (instance.handOff(files))
        return 0;
    // Claimed before the window is built, so that a start meanwhile finds this one; what such
    // a start hands over waits for the window. Without the socket this window still works;
    // later starts then open windows of their own.
    QStringList handedOverEarly;
    const QMetaObject::Connection early = QObject::connect(&instance, &velmora::SingleInstance::filesReceived,
        [&handedOverEarly](const QStringList& more) { handedOverEarly += more; });
    instance.listen();

    QApplication::setWindowIcon(velmora::appIcon());
    velmora::AppPrompts appPrompts;
    velmora::setPrompts(&appPrompts);

    // Without the skin file the program keeps the desktop's own look.
    const bool skinLoaded = velmora::loadSkin(velmora::programFile(QStringLiteral("plumcrest.smf")));

    // Installed before the window exists, so that a request that comes while it is being built
    // waits in the handler's pipe and closes the window once its loop runs.
    velmora::QuitSignals quitSignals;

    int result = 0;
    {
        velmora::MainDialog window;
        QObject::connect(&quitSignals, &velmora::QuitSignals::received, &window, &velmora::MainDialog::CloseByRequest);
        const QString missing = velmora::missingEncoderMessage();
        if (!missing.isEmpty()) {
            QTimer::singleShot(
                0, &window, [&window, missing] { velmora::prompts().message(&window, missing, QMessageBox::Warning); });
        }

        velmora::ExternalFiles external(window);
        QObject::disconnect(early);
        QObject::connect(&instance, &velmora::SingleInstance::filesReceived, &external, &velmora::ExternalFiles::add);
        const QByteArray report = qgetenv("VELMORA3GP_REPORT");
        if (!report.isEmpty()) {
            QObject::connect(&external, &velmora::ExternalFiles::added, &window, [&window, skinLoaded, report] {
                std::fputs(velmora::startupReport(window, skinLoaded).toUtf8().constData(), stdout);
                std::fflush(stdout);
                if (report == "quit")
                    window.close();
            });
        }
        // After start-up, as the add-files button would add them.
        QTimer::singleShot(
            0, &external, [&external, &files, &handedOverEarly] { external.add(files + handedOverEarly); });
        result = window.exec();
    }
    velmora::setPrompts(nullptr);
    (void)result;  // the window ends only through its close box
    return 0;
}
