#pragma once
// Where the program finds its read-only assets and where it writes its own files.
#include <QString>

namespace velmora {

// Folder of the running executable, with a trailing separator.
QString programFolder();

// Per-user folder for the files the program writes (Settings.ini, profiles.ini, grabImage.bmp),
// with a trailing separator; created on first use. Tests point it elsewhere.
QString dataFolder();
void setDataFolder(const QString& folder);  // empty restores the per-user default

// Program folder + name, and data folder + name.
QString programFile(const QString& name);
QString dataFile(const QString& name);

}  // namespace velmora
