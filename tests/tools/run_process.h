#pragma once

#include <functional>
#include <string>
#include <vector>

namespace aerostep::test {

// How a child process ended and what it wrote.
struct ProcessResult {
    int status = -1;  // exit status, or -1
    int signal = 0;   // the signal that ended it, or 0
    bool timedOut = false;
    std::string out, err;
};

// Runs `program` with `args` in the directory `dir`, stdin closed, and
// collects stdout and stderr. A process still running after `timeoutSeconds`
// is killed (timedOut). `interrupt`, if given, is asked after every read; the
// first time it returns true the process gets SIGINT.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& dir, double timeoutSeconds,
                         const std::function<bool(const ProcessResult&)>& interrupt = {});

// The path of aerostep-batch in this build.
std::string BatchProgram();

}  // namespace aerostep::test
