// The memory the machine has, as /proc/meminfo states it.
#include "platform/memory_info.h"

#include <gtest/gtest.h>

namespace aerostep {
namespace {

TEST(MemoryInfo, MemAvailableIsReadInBytesAndADamagedLineGivesNothing) {
    const struct Case {
        const char* text;
        std::uint64_t bytes;
    } cases[] = {
        {"MemTotal:       24000000 kB\nMemFree:        1000 kB\nMemAvailable:   20000000 kB\n",
         20000000ull * 1024},
        {"MemAvailable: 1 kB\n", 1024},
        {"MemTotal: 5 kB\n", 0},                         // no such line
        {"XMemAvailable: 5 kB\n", 0},                    // not at a line's start
        {"MemAvailable:   kB\n", 0},                     // no number
        {"MemAvailable: 12 MB\n", 0},                    // another unit
        {"MemAvailable: 99999999999999999999 kB\n", 0},  // too long to be true
    };
    for (const Case& c : cases) EXPECT_EQ(MemAvailableOf(c.text), c.bytes) << c.text;
}

TEST(MemoryInfo, TheMachineHasSomeMemory) {
    EXPECT_GT(AvailableMemory(), 0u);
}

}  // namespace
}  // namespace aerostep
