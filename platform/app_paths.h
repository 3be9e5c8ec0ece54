#pragma once
// Where the program finds its read-only assets and where it writes its own files.
#include <QString>

namespace velmora {

// Folder of the read-only assets, with a trailing separator: ../share/velmora3gp beside the
// executable's folder in an installed tree (any prefix), else the executable's own folder (the
// build tree, where the build copies the assets next to the programs).
QString programFolder();
// The same choice for an executable in exeFolder.
QString assetFolderFor(const QString& exeFolder);

// Per-user folder for the files the program writes (Settings.ini, profiles.ini, grabImage.bmp),
// with a trailing separator; created on first use. Tests point it elsewhere.
QString dataFolder();
void setDataFolder(const QString& folder);  // empty restores the per-user default

// Program folder + name, and data folder + name.
QString programFile(const QString& name);
QString dataFile(const QString& name);

}  // namespace velmora
