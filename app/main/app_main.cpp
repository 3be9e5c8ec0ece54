// The windowed program: skin, main window, and the start-up check of the codec library.
#include <QApplication>
#include <QTimer>

#include "app/app_names.h"
#include "app/app_prompts.h"
#include "app/main_dialog.h"
#include "app/skin.h"
#include "app/startup_check.h"
#include "platform/app_paths.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmora::setUpApplicationNames();

    velmora::AppPrompts appPrompts;
    velmora::setPrompts(&appPrompts);

    // Without the skin file the program keeps the desktop's own look.
    velmora::loadSkin(velmora::programFile(QStringLiteral("plumcrest.smf")));

    int result = 0;
    {
        velmora::MainDialog window;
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
