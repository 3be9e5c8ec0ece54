#pragma once
// The windowed program's answers to the prompts interface: the desktop's dialogs, with the
// program's own decoder dialog.
#include "platform/prompts.h"

namespace velmora {

class AppPrompts : public DesktopPrompts {
public:
    void showDecoderDialog(QWidget* parent, const QString& files) override;
};

}  // namespace velmora
