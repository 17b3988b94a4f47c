#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace aerostep {

// A file written under a temporary name in its own directory and renamed over
// the target only when complete, so that the target holds either its previous
// contents or the whole new ones, never a part. A file that is not committed
// (a failure, an early return) is removed by the destructor; one left behind
// by a signal is removed by RemovePendingAtomicFiles. The temporary is named
// ".NAME.tmp-<owner>-<pid>-<n>", owner a tag of the machine's boot and the
// process-id namespace: the first write of a process into a directory
// removes the temporaries there of that owner whose process is gone (one
// killed with SIGKILL), and nothing else.
//
// A target that exists and is not a regular file (a terminal, a pipe,
// /dev/null), and any name under /dev/ or /proc/ (/dev/stdout), is written
// directly: there is nothing there to lose, and it must not be replaced by a
// file.
class AtomicFile {
  public:
    AtomicFile();
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file. Returns false, with Error() set, when the
    // target is a directory or its directory does not take a new file.
    bool Open(const std::string& path);
    // The stream to write to; null unless open.
    std::FILE* Stream() const { return m_stream; }
    bool Write(const void* data, std::size_t size);
    // Flushes, syncs and closes the file and renames it into place. Returns
    // false, with Error() set, when any of it fails; the target is then
    // unchanged.
    bool Commit();
    // Removes the temporary file; the target is unchanged.
    void Discard();
    // Why the last call failed, "" when none did; a write through Stream()
    // that failed gives its system reason ("write failed: No space left on
    // device") before Commit too.
    std::string Error() const;

    struct Sink;  // the descriptor under the stream and its first write error

  private:
    bool Fail(const char* what);
    // Fail with the reason of the stream's first failed write, else errno's.
    bool FailWrite();
    // Opens m_stream over `fd` (taken over, closed on failure).
    bool OpenStream(int fd);

    std::string m_path;       // the target, symbolic links followed
    std::string m_temporary;  // empty when writing the target directly
    std::FILE* m_stream = nullptr;
    std::unique_ptr<Sink> m_sink;  // lives as long as m_stream
    int m_slot = -1;               // in the table of pending files, or -1
    std::string m_error;
};

// Checks, without changing anything, that AtomicFile can write `path`: the
// target is not a directory and its directory takes a new file. Returns an
// error text (the reason, without the path), or "".
std::string CheckAtomicFilePlace(const std::string& path);

// Removes the temporary files of every AtomicFile not yet committed or
// discarded. Async-signal-safe: meant for a handler of SIGINT and the like.
void RemovePendingAtomicFiles() noexcept;

}  // namespace aerostep
