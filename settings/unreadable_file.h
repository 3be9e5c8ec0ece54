#pragma once
// Settings and profiles files that are not such files (binary bytes, far larger than any of
// them, text without a single "[section]") are moved aside rather than read as defaults and then
// overwritten: the user is told once, by name, and nothing of the file is lost.
#include <QString>

namespace velmora {

// Far above any settings or profiles file this program writes (a few kilobytes): a larger one
// is refused by its size alone, without being read.
inline constexpr qint64 kLargestSettingsFile = 1 << 20;

// Whether the file at `path` can be read as settings: absent, or a text with a section.
bool LooksLikeSettingsFile(const QString& path);

// Moves an unreadable file to "<name>.unreadable-<yyyy-mm-dd>" (with "-2", "-3" ... when that
// name is taken) and returns the new path; empty when the file is fine, absent or cannot be
// moved (it is then left alone and read as it is).
QString SetAsideIfUnreadable(const QString& path);

// The one message that names the file set aside and says that the defaults apply.
QString SetAsideMessage(const QString& original, const QString& keptAs, const QString& whatApplies);

}  // namespace velmora
