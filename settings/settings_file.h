#pragma once
// Settings.ini: the output settings, the output folder, the current profile, the advanced
// options and the file number, kept from one start of the program to the next. Each value sits
// in a section of its own named like its key ("[Video Bitrate]" / "Video Bitrate=118"). Read
// once at start-up, written once when the main window closes.
#include "settings/output_settings.h"

#include <QString>

namespace velmora {

// Settings.ini in the data folder.
QString settingsFilePath();

// The record as the file gives it; missing keys and empty values take the first-start values.
// profileCount limits the profile index (-1 when there are no profiles). Indices outside their
// tables fall back to the first-start choice, the volume is kept within 0 ... 200 %, and a size
// beyond CIF forces MPEG-4.
OutputSettings readSettingsFile(const QString& path, int profileCount);

// Writes every value, changed or not. False when the file cannot be written.
bool writeSettingsFile(const QString& path, const OutputSettings& settings);

// The About dialog's version line: Version.ini beside the program, section and key "Version";
// a built-in line when the file or the key is missing or empty.
QString readVersionLine(const QString& path);
QString builtInVersionLine();

// The line read at start-up, shared for the program's life.
const QString& versionLine();
void setVersionLine(const QString& line);

}  // namespace velmora
