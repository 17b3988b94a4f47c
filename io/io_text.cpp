/*
 * Builds error texts in English or Russian, prints doubles so that they read back unchanged, and
 * puts a whole buffer on disk through an AtomicFile. Failures travel as strings, with an empty one
 * for success. WriteWholeFile keeps the AtomicFile's own English reason or passes it through
 * InRussian, then WriteError adds the name.
 */
#include "io/io_text.h"

#include <charconv>

#include "platform/atomic_file.h"

namespace aerostep::io {

std::string ReadError(Lang lang, const std::string& path, const std::string& reason) {
    if (lang == Lang::Russian) return "Ошибка чтения файла \"" + path + "\": " + reason;
    return path + ": " + reason;
}

std::string WriteError(Lang lang, const std::string& path, const std::string& reason) {
    if (lang == Lang::Russian) return "Ошибка записи файла \"" + path + "\": " + reason;
    return path + ": " + reason;
}

void AppendNumber(std::string& out, double value) {
    // The longest text takes 24 characters (sign, 17 digits, point, "e-308"), so to_chars has room
    // for any double.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
    out.append(buf, r.ptr);
}

namespace {

// An AtomicFile error ("what: system reason") in Russian: what in words of
// the program, the system's reason as it comes.
std::string InRussian(const std::string& error, bool opening) {
    const auto colon = error.rfind(": ");
    const std::string system =
        colon == std::string::npos ? "" : " (" + error.substr(colon + 2) + ")";
    // A system reason such as "No such file or directory" holds this word too; the "cannot" test
    // leaves those errors to the lines below.
    if (error.find("directory") != std::string::npos && error.find("cannot") == std::string::npos)
        return "это папка, а не файл";
    if (error == "no file name") return "не задано имя файла";
    if (error.rfind("cannot create", 0) == 0) return "нельзя создать файл в его папке" + system;
    if (opening) return "не удалось открыть файл для записи" + system;
    return "запись не удалась, прежний файл не изменен" + system;
}

}  // namespace

std::string WriteWholeFile(const std::string& path, const std::string& bytes, Lang lang,
                           const std::string& name) {
    const std::string& shown = name.empty() ? path : name;
    AtomicFile file;
    if (!file.Open(path))
        return WriteError(lang, shown,
                          lang == Lang::Russian ? InRussian(file.Error(), true) : file.Error());
    if (!file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        // The reason is copied before Discard, and Commit has run only if Write took everything.
        const std::string reason = file.Error().empty() ? "write failed" : file.Error();
        file.Discard();
        return WriteError(lang, shown, lang == Lang::Russian ? InRussian(reason, false) : reason);
    }
    return {};
}

}  // namespace aerostep::io
