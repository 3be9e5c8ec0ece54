#pragma once
// The font of every window of the program: Tahoma 8 point where it is installed, otherwise the
// condensed sans face of the desktop, whose width comes closest to it.
class QWidget;

namespace velmora {

void applyDialogFont(QWidget* window);

}  // namespace velmora
