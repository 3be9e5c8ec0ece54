#pragma once
// The program's private temporary folder: one folder per user under the system's temporary
// folder, readable and writable by that user only (mode 0700), so that no other user can read
// the files in it or place links where the program writes.
#include <QString>

namespace velmora {

// The folder, with a trailing separator; created on first use. If the usual name is taken by
// something that is not a private folder of this user (another user's folder, a link, a file),
// a fresh private folder with a random name is made for this process instead. Empty only when no
// private folder can be made at all.
QString privateTempFolder();

// privateTempFolder() + name; empty when there is no private folder.
QString privateTempFile(const QString& name);

}  // namespace velmora
