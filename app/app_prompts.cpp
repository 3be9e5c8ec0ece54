#include "app/app_prompts.h"

#include <QApplication>

#include "app/decoder_dialog.h"

namespace velmora {

void AppPrompts::showDecoderDialog(QWidget* parent, const QString& files)
{
    // Owned by the main window when the caller has no window of its own.
    QWidget* owner = parent ? parent : QApplication::activeWindow();
    DecoderDialog dialog(owner);
    dialog.setFiles(files);
    dialog.exec();
}

}  // namespace velmora
