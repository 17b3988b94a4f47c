#pragma once

// The texts the file writers and readers give back: English for the
// command-line tools, Russian for the desktop program.
#include <string>

namespace aerostep::io {

enum class Lang { English, Russian };

inline const char* Say(Lang lang, const char* english, const char* russian) {
    return lang == Lang::Russian ? russian : english;
}

// "<name>: <reason>", or in Russian "Ошибка чтения файла "<name>": <reason>".
// Every function that takes a file also takes the name its messages give it
// (a tool may quote it, or say which option gave it); empty means the path.
std::string ReadError(Lang lang, const std::string& name, const std::string& reason);
// "<name>: <reason>", or in Russian "Ошибка записи файла "<name>": <reason>".
std::string WriteError(Lang lang, const std::string& name, const std::string& reason);

// Appends `value` as "%.17g" writes it in the "C" locale.
void AppendNumber(std::string& out, double value);

// Writes `bytes` to `path` through an AtomicFile. Returns "" or WriteError.
std::string WriteWholeFile(const std::string& path, const std::string& bytes, Lang lang,
                           const std::string& name = {});

}  // namespace aerostep::io
