#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace aerostep {

// What bounds the memory a new allocation of the process can have.
enum class MemoryLimit {
    Machine,       // the machine's free memory
    Cgroup,        // the memory limit of the process's cgroup or of one above it
    AddressSpace,  // RLIMIT_AS (ulimit -v)
    DataSize,      // RLIMIT_DATA (ulimit -d)
};

// The bytes a new allocation can have now, and which bound leaves the least.
struct MemoryBudget {
    std::uint64_t bytes = 0;  // 0: unknown
    MemoryLimit limit = MemoryLimit::Machine;
    // The share of `bytes` that each thread started from now on takes for its
    // stack: counted against an address-space or data-size limit, which a
    // stack fills whole, but not against memory, which it barely touches.
    std::uint64_t threadBytes = 0;
};

// The least of: MemAvailable of /proc/meminfo (else the free physical
// pages), what the cgroup limits leave (CgroupMemoryLeft), and what
// RLIMIT_AS and RLIMIT_DATA leave beyond the process's VmSize and VmData.
// Bytes 0 when none of them is known; a limit that is used up leaves 1 byte.
MemoryBudget AvailableMemory();

// MemAvailable of a /proc/meminfo text ("MemAvailable:   123456 kB"), in
// bytes; 0 when the line is missing or damaged.
std::uint64_t MemAvailableOf(const std::string& meminfo);
// The same for any line "key: <number> kB" at a line's start, such as
// "VmSize:" of /proc/self/status.
std::uint64_t KilobytesLineOf(const std::string& text, const std::string& key);

// What the memory limits of the cgroups of a process leave it, in bytes:
// `procCgroup` is its /proc/self/cgroup text and `root` where the cgroup
// file systems are mounted (/sys/fs/cgroup: version 2 there or in
// "unified", version 1's memory controller in "memory"). The process's
// cgroup and each one above it count whose limit is a number (memory.max;
// memory.limit_in_bytes): the limit less its usage (memory.current;
// memory.usage_in_bytes), the inactive file cache taken off the usage,
// which the kernel reclaims before it would kill. The least of them; none
// when no limit applies.
std::optional<std::uint64_t> CgroupMemoryLeft(const std::string& procCgroup,
                                              const std::string& root);

// Asks the system to back [p, p + bytes) with huge pages where it offers them
// on request, so that a sweep across the columns of a large array walks few
// page tables. Only whole huge pages inside the range are affected; the
// request may be refused, which changes nothing but the speed.
void AdviseHugePages(void* p, std::size_t bytes);
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

}  // namespace aerostep
