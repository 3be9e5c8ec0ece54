#pragma once
// The skin: "plumcrest.smf" beside the program is a Qt style sheet. Its rules address windows
// by their skin name, the dynamic property "skin": "GenDialog" for every dialog and
// "MainDialog" for the main window. Without a readable file the platform's own look stays.
#include <QString>

class QWidget;

namespace velmora {

// Loads the skin file for the whole application. False (and nothing changed) when the file
// cannot be read.
bool loadSkin(const QString& path);

// Names the skin of one window; call before the window is first shown.
void setSkinName(QWidget* window, const char* name);

}  // namespace velmora
