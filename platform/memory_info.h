#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace aerostep {

// Bytes of memory the machine can give a new allocation now: MemAvailable
// of /proc/meminfo, else the free physical pages; 0 when neither is known.
std::uint64_t AvailableMemory();

// MemAvailable of a /proc/meminfo text ("MemAvailable:   123456 kB"), in
// bytes; 0 when the line is missing or damaged.
std::uint64_t MemAvailableOf(const std::string& meminfo);

// Asks the system to back [p, p + bytes) with huge pages where it offers them
// on request, so that a sweep across the columns of a large array walks few
// page tables. Only whole huge pages inside the range are affected; the
// request may be refused, which changes nothing but the speed.
void AdviseHugePages(void* p, std::size_t bytes);
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

}  // namespace aerostep
