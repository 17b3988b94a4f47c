#pragma once

#include <cstdint>
#include <string>

namespace aerostep {

// Bytes of memory the machine can give a new allocation now: MemAvailable
// of /proc/meminfo, else the free physical pages; 0 when neither is known.
std::uint64_t AvailableMemory();

// MemAvailable of a /proc/meminfo text ("MemAvailable:   123456 kB"), in
// bytes; 0 when the line is missing or damaged.
std::uint64_t MemAvailableOf(const std::string& meminfo);

}  // namespace aerostep
