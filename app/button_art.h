#pragma once
// The program's drawings (button images and the application icon), kept as SVG in the
// program's resources and rendered at the size a control needs. The round and square buttons
// come in three looks that differ only in their colours.
#include <QIcon>
#include <QImage>
#include <QString>

namespace velmora {

enum class ArtLook { Normal, Hover, Pressed };

// Makes the drawings available; safe to call more than once.
void initArtResources();

// The drawing named name (":/images/<name>.svg") at size × the screen's pixel ratio, on a
// clear background. A null image when the drawing is missing.
QImage renderArt(const QString& name, QSize size, ArtLook look = ArtLook::Normal);

// The application icon at 16, 32, 48 and 64 pixels.
QIcon appIcon();

}  // namespace velmora
