#pragma once
// Display rotation: phones store their pictures as the sensor sees them and record, beside the
// stream, how far a player must turn each picture clockwise to show it upright.
struct AVStream;

namespace velmora {

// Clockwise turn (0, 90, 180 or 270 degrees) that shows the stream's pictures upright; 0 when the
// stream carries no display matrix or one that is not a quarter turn.
int DisplayRotation(const AVStream* stream);

// Width and height of a picture once turned by `degrees`.
void TurnedSize(int degrees, int width, int height, int& turnedWidth, int& turnedHeight);

}  // namespace velmora
