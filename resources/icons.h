#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPoint>

namespace aerostep::res {

// Toolbar image of a command, drawn as vector graphics at whatever pixel size
// is asked for (crisp at any device pixel ratio). A null icon for an id
// without an image.
QIcon CommandIcon(int commandId);

// The application icon (resource 128).
QIcon AppIcon();

// The four region cursors 130..133: 32 x 32, white arrow with a black outline
// on a transparent ground, hot spot at the arrow's tip.
QImage CursorImage(int cursorId);
QPoint CursorHotSpot(int cursorId);
QCursor RegionCursor(int cursorId);

}  // namespace aerostep::res
