/*
 * Estimates how many bytes the process can still allocate, and asks for huge pages on large
 * arrays. AvailableMemory starts from the machine's free memory, then lowers that figure by what
 * the cgroup limits and two resource limits leave, remembering which bound won. The figures come
 * as text from /proc and the cgroup file systems, and small parsers turn damaged or missing
 * entries into "none" or 0 instead of failing. Nothing is cached or shared between calls, so each
 * result is a snapshot that other processes can outdate at once.
 */
#include "platform/memory_info.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace aerostep {

namespace {

// A file that cannot be opened gives an empty text, which the parsers below take as "no number",
// so callers need no check of their own. The stream is read to its end because files in /proc
// report a size of 0.
std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The whole number at `pos` after blanks, `pos` left after its digits; none
// without digits or past 19 of them.
std::optional<std::uint64_t> LeadingNumber(const std::string& text, std::size_t& pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    std::uint64_t n = 0;
    const std::size_t first = pos;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        // Nineteen digits make at most 10^19 - 1, which is below 2^64, so n cannot wrap; a
        // twentieth digit rejects the number.
        if (pos - first >= 19) return std::nullopt;
        n = n * 10 + static_cast<unsigned>(text[pos] - '0');
    }
    if (pos == first) return std::nullopt;
    return n;
}

// A cgroup file of one number ("max" and anything damaged: none).
std::optional<std::uint64_t> NumberFile(const std::string& path) {
    const std::string text = ReadText(path);
    std::size_t pos = 0;
    const auto n = LeadingNumber(text, pos);
    // The number must fill its line: "4096" and a newline pass, "4096x" does not.
    if (!n || (pos < text.size() && text[pos] != '\n')) return std::nullopt;
    return n;
}

// The value of the line "key <number>" of a memory.stat text, 0 without it.
std::uint64_t StatValue(const std::string& stat, const std::string& key) {
    for (std::size_t at = 0; at < stat.size();) {
        // Without a final newline find gives npos; the clamp to the text's size then lets the loop
        // end after the last line.
        const std::size_t end = std::min(stat.find('\n', at), stat.size());
        // Matching at the line's start keeps "inactive_file" from hitting "total_inactive_file",
        // and the blank required after the key rules out longer keys that begin with it.
        if (stat.compare(at, key.size(), key) == 0 && at + key.size() < end &&
            stat[at + key.size()] == ' ') {
            std::size_t pos = at + key.size();
            if (const auto n = LeadingNumber(stat, pos)) return *n;
        }
        at = end + 1;
    }
    return 0;
}

// A limit this large means none: version 1 writes "unlimited" as the
// largest page count in bytes.
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 62;

// The least that the limits of `dir` and the cgroups above it, up to `top`,
// leave; the limit, usage and statistics files named as their version names
// them.
std::optional<std::uint64_t> LeftFromHere(std::string dir, const std::string& top,
                                          const char* limitFile, const char* usageFile,
                                          const char* inactiveKey) {
    std::optional<std::uint64_t> least;
    for (;;) {
        const auto limit = NumberFile(dir + "/" + limitFile);
        if (limit && *limit < kNoLimit) {
            // An unreadable usage counts as 0, so the whole limit is taken as left.
            const std::uint64_t usage = NumberFile(dir + "/" + usageFile).value_or(0);
            const std::uint64_t inactive = StatValue(ReadText(dir + "/memory.stat"), inactiveKey);
            // The two files are read at different moments, so inactive can exceed usage; the min
            // keeps the unsigned difference from wrapping. With limit 1000, usage 700 and inactive
            // 200, used is 500 and left is 500.
            const std::uint64_t used = usage - std::min(usage, inactive);
            const std::uint64_t left = *limit > used ? *limit - used : 0;
            least = std::min(least.value_or(left), left);
        }
        // Climbs one directory per round and handles `top` itself last: top/a/b, then top/a, then
        // top.
        if (dir.size() <= top.size()) return least;
        dir.erase(std::max(dir.rfind('/'), top.size()));
    }
}

// How much is left under a resource limit whose usage is the /proc/self/status
// line `key`; none without a limit.
std::optional<std::uint64_t> RlimitLeft(int resource, const std::string& status,
                                        const std::string& key) {
    rlimit r{};
    if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return std::nullopt;
    // A missing status line reads as 0 used, which leaves the full limit.
    const std::uint64_t limit = r.rlim_cur, used = KilobytesLineOf(status, key);
    return limit > used ? limit - used : 0;
}

// The address space a new thread takes for its stack and guard page.
std::uint64_t ThreadStackBytes() {
    pthread_attr_t attr;
    std::size_t stack = 0, guard = 0;
    // If the defaults cannot be read, both sizes stay 0 and threads are counted as free.
    if (pthread_getattr_default_np(&attr) == 0) {
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_getguardsize(&attr, &guard);
        pthread_attr_destroy(&attr);
    }
    return stack + guard;
}

}  // namespace

std::uint64_t KilobytesLineOf(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) return 0;
    std::size_t pos = at + key.size();
    const auto kb = LeadingNumber(text, pos);
    // Below 2^50 kB the product with 1024 stays under 2^60 and cannot overflow.
    if (!kb || *kb >= (std::uint64_t{1} << 50) || text.compare(pos, 3, " kB") != 0) return 0;
    return *kb * 1024;
}

std::uint64_t MemAvailableOf(const std::string& meminfo) {
    return KilobytesLineOf(meminfo, "MemAvailable:");
}

std::optional<std::uint64_t> CgroupMemoryLeft(const std::string& procCgroup,
                                              const std::string& root) {
    namespace fs = std::filesystem;
    std::error_code e;
    std::optional<std::uint64_t> least;
    const auto take = [&](std::optional<std::uint64_t> left) {
        if (left) least = std::min(least.value_or(*left), *left);
    };
    // Lines "hierarchy:controllers:path"; version 2 is "0::path".
    std::istringstream lines(procCgroup);
    for (std::string line; std::getline(lines, line);) {
        // Just the first two colons split the line, so a path may hold colons itself.
        // "4:cpu,memory:/x" gives a = 1, b = 12 and the controllers "cpu,memory".
        const std::size_t a = line.find(':'),
                          b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos || b + 1 >= line.size() || line[b + 1] != '/') continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        std::string path = line.substr(b + 1);
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        // The root cgroup becomes an empty path, so that the directory equals `top` and the climb
        // ends after one round.
        if (path == "/") path.clear();
        if (line.compare(0, a, "0") == 0 && controllers.empty()) {
            // With the error code passed, a failed lookup counts as "no directory" instead of
            // throwing.
            const std::string top =
                fs::is_directory(root + "/unified", e) ? root + "/unified" : root;
            take(LeftFromHere(top + path, top, "memory.max", "memory.current", "inactive_file"));
            continue;
        }
        bool memory = false;
        std::istringstream names(controllers);
        // Compares whole names, so a controller whose name merely contains "memory" does not
        // count.
        for (std::string name; std::getline(names, name, ',');) memory |= name == "memory";
        if (memory) {
            const std::string top = root + "/memory";
            take(LeftFromHere(top + path, top, "memory.limit_in_bytes", "memory.usage_in_bytes",
                              "total_inactive_file"));
        }
    }
    return least;
}

MemoryBudget AvailableMemory() {
    MemoryBudget budget;
    if (const std::uint64_t bytes = MemAvailableOf(ReadText("/proc/meminfo")); bytes > 0) {
        budget.bytes = bytes;
    } else {
        const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
        if (pages > 0 && size > 0)
            budget.bytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
    }
    const auto take = [&](std::optional<std::uint64_t> left, MemoryLimit limit) {
        if (!left) return;
        // A used-up limit still refuses: 0 would read as unknown.
        const std::uint64_t bytes = std::max<std::uint64_t>(*left, 1);
        // Zero bytes means unknown, so any known limit replaces it. On a tie the earlier bound
        // keeps its label.
        if (budget.bytes != 0 && bytes >= budget.bytes) return;
        budget.bytes = bytes;
        budget.limit = limit;
    };
    take(CgroupMemoryLeft(ReadText("/proc/self/cgroup"), "/sys/fs/cgroup"), MemoryLimit::Cgroup);
    const std::string status = ReadText("/proc/self/status");
    take(RlimitLeft(RLIMIT_AS, status, "VmSize:"), MemoryLimit::AddressSpace);
    take(RlimitLeft(RLIMIT_DATA, status, "VmData:"), MemoryLimit::DataSize);
    // Has to follow every take, since it depends on the bound that won in the end.
    if (budget.limit == MemoryLimit::AddressSpace || budget.limit == MemoryLimit::DataSize)
        budget.threadBytes = ThreadStackBytes();
    return budget;
}

void AdviseHugePages(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    // Rounds the start up and the end down to whole huge pages: 6 MiB from address 3 MiB gives 4
    // to 8 MiB, leaving the memory of neighbours alone.
    const std::uintptr_t first = (begin + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    const std::uintptr_t last = (begin + bytes) / kHugePageBytes * kHugePageBytes;
    // A range holding no whole huge page can put last below first; the test also keeps the
    // unsigned length from wrapping.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace aerostep
