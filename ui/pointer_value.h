#pragma once

#include <QString>

#include "display/isoline_map.h"

namespace aerostep {

// The message pane's text for the cell under the pointer on the isoline map
// of quantity Jg: the letter that ends the window's title, the value and the
// centre's coordinates, "P = 1.01325   x = 0.60625   y = 0.60625" (numbers
// as %g writes them in the C locale).
QString PointerValueText(int Jg, const MapPoint& p);

// The message pane's text when no value is shown.
QString ReadyText();

}  // namespace aerostep
