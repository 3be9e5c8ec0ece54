#pragma once
// The names the program gives itself at start-up.

namespace velmora {

// The application name (the data folder and the desktop entry follow it). No display name is
// set: the desktop would append it to every window's caption ("Movie Editor — Velmora 3GP Video
// Converter"), and each window's caption is exactly its own.
void setUpApplicationNames();

}  // namespace velmora
