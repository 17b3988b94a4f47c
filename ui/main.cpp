// Aerostep: supersonic flow past a step in a channel, computed and shown live.
#include "ui/app.h"

int main(int argc, char** argv) {
    aerostep::CAerostepApp app(argc, argv);
    if (!app.InitInstance()) return 0;
    return app.exec();
}
