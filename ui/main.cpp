// Aerostep: supersonic flow past a step in a channel, computed and shown live.
#include <cstdio>
#include <cstdlib>

#include "ui/app.h"
#include "ui/display_check.h"

// Looks for a display before the application object is made. Exit status 1 means none was found, 2
// a start that failed with an error text; a start that stops without one ends with 0.
int main(int argc, char** argv) {
    if (aerostep::DisplayMissing(std::vector<std::string>(argv, argv + argc),
                                 std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                 std::getenv("WAYLAND_DISPLAY"))) {
        std::fprintf(stderr, "%s\n", aerostep::NoDisplayMessage());
        return 1;
    }
    aerostep::CAerostepApp app(argc, argv);
    if (!app.InitInstance()) {
        if (app.StartError().empty()) return 0;
        std::fprintf(stderr, "aerostep: %s\n", app.StartError().c_str());
        return 2;
    }
    return app.exec();
}
