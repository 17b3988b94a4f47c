#pragma once

// Small arithmetic of the quantity windows and the view commands, kept apart
// so that it can be checked without windows.

namespace aerostep {

// Region 1..4 of client point (x, y) around the centre (hx, hy): the two
// diagonals through the centre cut the client area into the upper (1, tilt
// forward), left (2, rotate left), right (3, rotate right) and lower (4, tilt
// back) triangles; a point on a diagonal goes to the smaller number.
int MouseRegionOf(int x, int y, int hx, int hy);

// The drag offset scaled from the previous client extent to the new one,
// truncating; kept as it is when the previous extent was not positive.
int RescaleDrag(int drag, int newExtent, int oldExtent);

// Adds a mouse movement to a drag offset, saturating far beyond any screen.
int AddDrag(int drag, int delta);

// One press of Rotate right / Tilt back (+5, past 360 wraps to 5) and of
// Rotate left / Tilt forward (-5, below 0 wraps to 355).
int AngleUp(int angle);
int AngleDown(int angle);

// One press of Zoom in / Zoom out: +-0.1, held within 0.1 .. 5.0.
double ZoomUp(double zoom);
double ZoomDown(double zoom);

}  // namespace aerostep
