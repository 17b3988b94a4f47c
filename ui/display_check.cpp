/*
 * Decides from the arguments and environment values passed in whether some platform in Qt's list
 * could start, and supplies the text for when none can.
 */
#include "ui/display_check.h"

#include <string_view>

namespace aerostep {

namespace {

bool Set(const char* value) {
    return value && *value;
}

}  // namespace

bool DisplayMissing(const std::vector<std::string>& args, const char* qpaPlatform,
                    const char* display, const char* waylandDisplay) {
    std::string platforms = qpaPlatform ? qpaPlatform : "";
    // The last occurrence wins, and a final "-platform" without a value is ignored.
    for (size_t k = 0; k + 1 < args.size(); ++k)
        if (args[k] == "-platform" || args[k] == "--platform") platforms = args[k + 1];
    if (platforms.empty()) return !Set(display) && !Set(waylandDisplay);
    // A list separated by ';', tried in turn; each name may carry ":options".
    std::string_view rest = platforms;
    while (true) {
        const size_t end = rest.find(';');
        // Options are cut off, so "xcb:opt" counts as "xcb". For "xcb;wayland" with only
        // WAYLAND_DISPLAY set, the first name fails, the second succeeds and the result is false.
        // Empty names are skipped.
        std::string_view name = rest.substr(0, end);
        name = name.substr(0, name.find(':'));
        if (name == "xcb") {
            if (Set(display)) return false;
        } else if (name.substr(0, 7) == "wayland") {
            if (Set(waylandDisplay)) return false;
        } else if (!name.empty()) {
            return false;
        }
        if (end == std::string_view::npos) return true;
        rest.remove_prefix(end + 1);
    }
}

const char* NoDisplayMessage() {
    return "aerostep: программе нужен дисплей, а он не найден (не заданы DISPLAY и "
           "WAYLAND_DISPLAY); без дисплея запускайте ее через xvfb-run, а расчет без окон "
           "выполняет aerostep-batch";
}

}  // namespace aerostep
