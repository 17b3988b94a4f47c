#pragma once

// Whether the program can show its windows at all, decided before the
// toolkit starts (it would abort without a word a user could act on).
#include <string>
#include <vector>

namespace aerostep {

// True when every platform Qt would try needs a display server that is not
// there. The platforms are those of a "-platform LIST" argument, else of
// QT_QPA_PLATFORM (`qpaPlatform`, null when unset); without either Qt tries
// the window systems. xcb needs DISPLAY, wayland WAYLAND_DISPLAY (null or
// empty: not set); every other platform (offscreen, vnc, ...) needs none.
bool DisplayMissing(const std::vector<std::string>& args, const char* qpaPlatform,
                    const char* display, const char* waylandDisplay);

// The one line the program prints before it ends with status 1.
const char* NoDisplayMessage();

}  // namespace aerostep
