#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace aerostep {

namespace {

// The temporary files not yet committed, for RemovePendingAtomicFiles. A slot
// goes free (0) -> being filled (1) -> pending (2) -> free; a signal handler
// reads only pending slots, whose path is complete.
constexpr int kSlots = 32;
struct PendingSlot {
    std::atomic<int> state{0};
    char path[PATH_MAX];
};
PendingSlot g_pending[kSlots];

int Register(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int k = 0; k < kSlots; ++k) {
        int expected = 0;
        if (g_pending[k].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(g_pending[k].path, path.c_str(), path.size() + 1);
            g_pending[k].state.store(2);
            return k;
        }
    }
    return -1;  // the file works all the same, a signal just leaves it behind
}

void Unregister(int& slot) {
    if (slot >= 0) g_pending[slot].state.store(0);
    slot = -1;
}

std::string Reason(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// Where a write of `path` goes: the target with symbolic links followed (so
// that a link stays a link), and what is there now.
struct Target {
    std::string path, dir, name;
    bool exists = false;
    struct stat st {};
    bool direct = false;  // written in place, not replaced
};

// Names of devices and of a process's own descriptors (/dev/stdout is
// /proc/self/fd/1, which may lead to the very file the shell redirected
// stdout to): written in place, never replaced.
bool IsDeviceName(const std::string& path) {
    return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

std::string Resolve(const std::string& path, Target& t) {
    if (path.empty()) return "no file name";
    t.path = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            t.path = real;
            std::free(real);
        }
    }
    const auto slash = t.path.rfind('/');
    t.dir = slash == std::string::npos ? "." : slash == 0 ? "/" : t.path.substr(0, slash);
    t.name = slash == std::string::npos ? t.path : t.path.substr(slash + 1);
    if (t.name.empty() || t.name == "." || t.name == "..") return "names a directory";
    t.exists = ::stat(t.path.c_str(), &t.st) == 0;
    if (t.exists && S_ISDIR(t.st.st_mode)) return "is a directory";
    t.direct = IsDeviceName(path) || (t.exists && !S_ISREG(t.st.st_mode));
    if (t.direct) t.path = path;
    return {};
}

// Whose process ids a temporary's name holds: a tag of this machine's boot
// and of the process-id namespace, so that a directory shared between
// machines or containers tells their temporaries apart. Empty when the
// system does not say (no /proc): then no temporary is ever judged stale.
struct Owner {
    std::string tag = "0";
    bool known = false;
};

const Owner& ThisOwner() {
    static const Owner owner = [] {
        Owner o;
        std::string id;
        char buf[256];
        if (std::FILE* f = std::fopen("/proc/sys/kernel/random/boot_id", "r")) {
            id.append(buf, std::fread(buf, 1, sizeof buf, f));
            std::fclose(f);
        }
        const ssize_t n = ::readlink("/proc/self/ns/pid", buf, sizeof buf);
        if (id.empty() || n <= 0) return o;
        id.append(buf, static_cast<std::size_t>(n));
        std::uint64_t h = 14695981039346656037ull;  // FNV-1a
        for (const char c : id) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
        o.tag = hex;
        o.known = true;
        return o;
    }();
    return owner;
}

// Reads "<pid>-<n>" (decimal digits each) that ends a temporary's name.
bool ParseTail(const char* s, long& pid) {
    const auto digits = [&](long& v) {
        if (*s < '0' || *s > '9') return false;
        v = 0;
        for (; *s >= '0' && *s <= '9'; ++s) {
            if (v > INT_MAX / 10) return false;
            v = v * 10 + (*s - '0');
        }
        return true;
    };
    long n = 0;
    if (!digits(pid) || *s++ != '-' || !digits(n)) return false;
    return *s == '\0';
}

// Removes the temporaries of `dir` that processes of this machine and
// namespace left when they were killed: names of this naming and owner
// (".NAME.tmp-<owner>-<pid>-<n>"), regular files, whose process is gone. A
// process that lives (or whose state cannot be told) keeps its files. Once
// per directory and process: a process's own temporaries go as it ends.
void RemoveStaleTemporaries(const std::string& dir) {
    const Owner& owner = ThisOwner();
    if (!owner.known) return;
    {
        static std::mutex mutex;
        static std::set<std::string> done;
        std::lock_guard lock(mutex);
        if (!done.insert(dir).second) return;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const std::string mark = ".tmp-" + owner.tag + "-";
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        const auto at = name.rfind(mark);
        long pid = 0;
        if (name[0] != '.' || at == std::string::npos || at < 2 ||
            !ParseTail(name.c_str() + at + mark.size(), pid))
            continue;
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 ||
            errno != ESRCH)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        ::unlinkat(::dirfd(d), name.c_str(), 0);
    }
    ::closedir(d);
}

// Creates a new file beside the target; the mode is the target's, or what the
// umask gives a new file.
int CreateTemporary(const Target& t, std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = t.dir + "/." + t.name + ".tmp-" + ThisOwner().tag + "-" +
                    std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

// The stream writes through this, so that the reason of a failed write is
// kept whoever writes (Write, or a writer given Stream()).
struct AtomicFile::Sink {
    int fd = -1;
    int error = 0;  // errno of the first failed write or close, 0 when none
};

namespace {

ssize_t SinkWrite(void* cookie, const char* data, std::size_t size) {
    auto* sink = static_cast<AtomicFile::Sink*>(cookie);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(sink->fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (sink->error == 0) sink->error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);  // short: the stream marks the error
}

// Seeking lets a writer given Stream() go back and fill in a header (a movie
// container's index).
int SinkSeek(void* cookie, off64_t* offset, int whence) {
    auto* sink = static_cast<AtomicFile::Sink*>(cookie);
    const off64_t at = ::lseek64(sink->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

int SinkClose(void* cookie) {
    auto* sink = static_cast<AtomicFile::Sink*>(cookie);
    const int closed = ::close(sink->fd);
    if (closed != 0 && sink->error == 0) sink->error = errno;
    sink->fd = -1;
    return closed;
}

}  // namespace

AtomicFile::AtomicFile() = default;

AtomicFile::~AtomicFile() {
    Discard();
}

bool AtomicFile::Fail(const char* what) {
    m_error = Reason(what, errno);
    Discard();
    return false;
}

bool AtomicFile::FailWrite() {
    if (m_sink && m_sink->error != 0) errno = m_sink->error;
    return Fail("write failed");
}

std::string AtomicFile::Error() const {
    if (m_error.empty() && m_sink && m_sink->error != 0)
        return Reason("write failed", m_sink->error);
    return m_error;
}

bool AtomicFile::OpenStream(int fd) {
    m_sink = std::make_unique<Sink>();
    m_sink->fd = fd;
    m_stream = ::fopencookie(m_sink.get(), "w", {nullptr, SinkWrite, SinkSeek, SinkClose});
    if (m_stream) return true;
    ::close(fd);
    m_sink.reset();
    return false;
}

bool AtomicFile::Open(const std::string& path) {
    Discard();
    m_error.clear();
    Target t;
    if (std::string error = Resolve(path, t); !error.empty()) {
        m_error = error;
        return false;
    }
    m_path = t.path;
    if (t.direct) {
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || !OpenStream(fd)) return Fail("cannot open it for writing");
        return true;
    }
    RemoveStaleTemporaries(t.dir);
    const int fd = CreateTemporary(t, m_temporary);
    if (fd < 0) {
        m_temporary.clear();
        return Fail("cannot create a file in its directory");
    }
    m_slot = Register(m_temporary);
    if (t.exists) ::fchmod(fd, t.st.st_mode & 07777);  // best effort, as a copy would
    if (!OpenStream(fd)) return Fail("cannot write");
    return true;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
    if (!m_stream) return false;
    if (std::fwrite(data, 1, size, m_stream) == size) return true;
    if (m_error.empty()) m_error = Error();
    if (m_error.empty()) m_error = "write failed";
    return false;
}

bool AtomicFile::Commit() {
    if (!m_stream) {
        if (m_error.empty()) m_error = "not open";
        return false;
    }
    if (std::fflush(m_stream) != 0 || std::ferror(m_stream)) return FailWrite();
    if (!m_temporary.empty() && ::fsync(m_sink->fd) != 0) return Fail("write failed");
    const int closed = std::fclose(m_stream);
    m_stream = nullptr;
    if (closed != 0) return FailWrite();
    m_sink.reset();
    if (m_temporary.empty()) return true;
    if (::rename(m_temporary.c_str(), m_path.c_str()) != 0) return Fail("cannot replace it");
    Unregister(m_slot);
    m_temporary.clear();
    return true;
}

void AtomicFile::Discard() {
    if (m_stream) std::fclose(m_stream);
    m_stream = nullptr;
    m_sink.reset();
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_temporary.clear();
    Unregister(m_slot);
}

std::string CheckAtomicFilePlace(const std::string& path) {
    Target t;
    if (std::string error = Resolve(path, t); !error.empty()) return error;
    if (t.direct)
        return ::access(t.path.c_str(), W_OK) == 0 ? "" : Reason("cannot write it", errno);
    std::string probe;
    const int fd = CreateTemporary(t, probe);
    if (fd < 0) return Reason("cannot create a file in its directory", errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

void RemovePendingAtomicFiles() noexcept {
    for (PendingSlot& slot : g_pending)
        if (slot.state.load() == 2) ::unlink(slot.path);
}

}  // namespace aerostep
