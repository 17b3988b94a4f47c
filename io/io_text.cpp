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
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
    out.append(buf, r.ptr);
}

std::string WriteWholeFile(const std::string& path, const std::string& bytes, Lang lang,
                           const std::string& name) {
    const std::string& shown = name.empty() ? path : name;
    AtomicFile file;
    if (!file.Open(path))
        return WriteError(lang, shown,
                          lang == Lang::Russian ? "нельзя создать файл в этой папке (" +
                                                      file.Error() + ")"
                                                : file.Error());
    if (!file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        const std::string reason = file.Error().empty() ? "write failed" : file.Error();
        file.Discard();
        return WriteError(lang, shown,
                          lang == Lang::Russian ? "запись не удалась, файл не изменен (" +
                                                      reason + ")"
                                                : reason);
    }
    return {};
}

}  // namespace aerostep::io
