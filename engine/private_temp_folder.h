#pragma once
// A temporary folder that only this user can enter, for the files the converter keeps between
// steps (the source script, first-pass statistics, snapshots). Files placed in a shared
// temporary folder could be swapped or linked elsewhere by another user; this one is created
// with mode 0700 and rejected when it is a link or belongs to someone else.
#include <string>

namespace velmora {

// "<system temp>/velmora-<uid>/", created when missing, with the trailing separator (the same
// folder the windowed program's platform layer uses). When that name is taken by a link, a file
// or another user's folder, a fresh private folder with a random name serves this process.
// Empty when no private folder can be made (then callers do without their temporary file).
std::string PrivateTempFolder();

// Creates or truncates `path` and writes `content` (no line end added), mode 0600, without
// following a link at `path`. False when the file cannot be written.
bool WritePrivateFile(const std::string& path, const std::string& content);

}  // namespace velmora
