#pragma once
// Capture devices (camera, screen, sound card inputs) come from libavdevice, which drags in a
// large set of system libraries. It is loaded only when an option asks for a device, so that a
// plain file conversion starts without it.
namespace velmora {

// Loads libavdevice and registers its formats; later calls do nothing. False when the library
// is not available (device formats are then simply unknown).
bool RegisterCaptureDevices();

}  // namespace velmora
