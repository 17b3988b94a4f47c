#pragma once

// Debian's python3 with its vtk and jsonschema modules, for checking the
// files with readers that are not ours. /usr/bin/python3 on purpose: a
// python3 earlier on PATH may be a build without Debian's modules.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace aerostep::testing {

inline constexpr const char* kPython = "/usr/bin/python3";

struct PythonResult {
    int status = -1;  // 77: a module is missing
    std::string out;
};

inline std::string ShellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `python3 args...` and collects its stdout.
inline PythonResult RunPython(const std::vector<std::string>& args) {
    std::string command = kPython;
    for (const std::string& a : args) {
        command += ' ';
        command += ShellQuoted(a);
    }
    command += " 2>&1";
    PythonResult r;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buf[1 << 16];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Whether python3 imports `module`; else why not, for GTEST_SKIP.
inline std::string PythonMissing(const char* module) {
    if (std::FILE* f = std::fopen(kPython, "r"))
        std::fclose(f);
    else
        return std::string(kPython) + " is missing (scripts/install-deps.sh installs it)";
    if (RunPython({"-c", std::string("import ") + module}).status != 0)
        return std::string("python module ") + module +
               " is missing (scripts/install-deps.sh installs it)";
    return {};
}

}  // namespace aerostep::testing
