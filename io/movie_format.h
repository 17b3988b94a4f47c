#pragma once

// The movie files aerostep can write, by the ending of their name; header
// only, so that the tools can check a name also when built without FFmpeg.
#include <algorithm>
#include <cctype>
#include <string>

namespace aerostep::io {

// The container of a movie file name: "mp4" or "matroska" (H.264), "webm"
// (VP8) or "gif"; "" with `error` set for another name.
inline std::string MovieFormatOf(const std::string& path, std::string* error = nullptr) {
    static const char* const kSuffixes[][2] = {
        {".mp4", "mp4"}, {".mkv", "matroska"}, {".webm", "webm"}, {".gif", "gif"}};
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [suffix, format] : kSuffixes) {
        const std::string s = suffix;
        if (lower.size() > s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0)
            return format;
    }
    if (error) *error = "the name must end in .mp4, .mkv, .webm or .gif";
    return {};
}

}  // namespace aerostep::io
