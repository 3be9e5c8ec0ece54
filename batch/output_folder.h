#pragma once
// Checks on the output folder before a batch run: create it, make sure it is a folder, name its
// file system, and ask the user when it is nearly full.
#include <QString>

class QWidget;

namespace velmora {

// Creates the folder and every missing parent, one level after the other. A trailing separator
// is ignored; a text without any separator creates nothing. Returns 1 when the folder exists
// afterwards, 0 otherwise.
int CreateFolderPath(const QString& path);

// 2 = the path names an existing folder, 1 = it names something else (a file), 0 = it does not
// exist, -1 = its attributes cannot be read.
int CheckFolder(const QString& path);

// File system of the folder's volume, logged: 1 FAT, 2 FAT32, 3 NTFS, 0 any other.
int FileSystemType(const QString& path);

// 1 = go on, 0 = the user declined to go on with too little space, -1 = the free space cannot
// be read (the run goes on). Asks (Yes/No) when the free megabytes do not exceed requiredMb.
int isEnoughFreeSpace(const QString& folder, int requiredMb, QWidget* parent);

}  // namespace velmora
