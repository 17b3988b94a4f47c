#include "platform/memory_info.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <sstream>

namespace aerostep {

std::uint64_t MemAvailableOf(const std::string& meminfo) {
    const std::string key = "MemAvailable:";
    const std::size_t at = meminfo.find(key);
    if (at == std::string::npos || (at > 0 && meminfo[at - 1] != '\n')) return 0;
    std::size_t pos = at + key.size();
    while (pos < meminfo.size() && meminfo[pos] == ' ') ++pos;
    std::uint64_t kb = 0;
    const std::size_t first = pos;
    for (; pos < meminfo.size() && std::isdigit(static_cast<unsigned char>(meminfo[pos])); ++pos) {
        if (pos - first >= 15) return 0;
        kb = kb * 10 + static_cast<unsigned>(meminfo[pos] - '0');
    }
    if (pos == first || meminfo.compare(pos, 3, " kB") != 0) return 0;
    return kb * 1024;
}

std::uint64_t AvailableMemory() {
    std::ifstream file("/proc/meminfo");
    std::ostringstream text;
    text << file.rdbuf();
    if (const std::uint64_t bytes = MemAvailableOf(text.str()); bytes > 0) return bytes;
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

void AdviseHugePages(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (begin + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    const std::uintptr_t last = (begin + bytes) / kHugePageBytes * kHugePageBytes;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace aerostep
