#pragma once
// A temporary folder that only this user can enter, for the files the converter keeps between
// steps (the source script, first-pass statistics, snapshots). Files placed in a shared
// temporary folder could be swapped or linked elsewhere by another user; this one is created
// with mode 0700 and rejected when it is a link or belongs to someone else.
#include <string>

namespace velmora {

// "<system temp>/velmora-<uid>/<pid>/", created when missing, with the trailing separator: one
// folder per running process inside the user's folder, removed when the process ends (and
// swept by the next process should it end abnormally). When the user's folder name is taken by a
// link, a file or another user's folder, a fresh private folder with a random name stands in
// for it. Empty when no private folder can be made (then callers do without their temporary file).
std::string PrivateTempFolder();

// Creates or truncates `path` and writes `content` (no line end added), mode 0600, without
// following a link at `path`. False when the file cannot be written.
bool WritePrivateFile(const std::string& path, const std::string& content);

}  // namespace velmora
