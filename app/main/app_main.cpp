// The windowed program: skin, main window, and the start-up check of the codec library.
#include <QApplication>
#include <QTimer>

#include "app/app_prompts.h"
#include "app/main_dialog.h"
#include "app/skin.h"
#include "app/startup_check.h"
#include "platform/app_paths.h"
#include "platform/quit_signals.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora3GP"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora 3GP Video Converter"));

    velmora::AppPrompts appPrompts;
    velmora::setPrompts(&appPrompts);

    // Without the skin file the program keeps the desktop's own look.
    velmora::loadSkin(velmora::programFile(QStringLiteral("plumcrest.smf")));

    // Installed before the window exists, so that a request that comes while it is being built
    // waits in the handler's pipe and closes the window once its loop runs.
    velmora::QuitSignals quitSignals;

    int result = 0;
    {
        velmora::MainDialog window;
        QObject::connect(&quitSignals, &velmora::QuitSignals::received, &window,
            &velmora::MainDialog::CloseByRequest);
        const QString missing = velmora::missingEncoderMessage();
        if (!missing.isEmpty()) {
            QTimer::singleShot(0, &window, [&window, missing] {
                velmora::prompts().message(&window, missing, QMessageBox::Warning);
            });
        }
        result = window.exec();
    }
    velmora::setPrompts(nullptr);
    (void)result;  // the window ends only through its close box
    return 0;
}
