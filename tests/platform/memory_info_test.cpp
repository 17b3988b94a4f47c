// The memory the machine has, as /proc/meminfo states it, and what the
// cgroup limits leave, from small cgroup trees of the two versions.
#include "platform/memory_info.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace aerostep {
namespace {

namespace fs = std::filesystem;

TEST(MemoryInfo, MemAvailableIsReadInBytesAndADamagedLineGivesNothing) {
    const struct Case {
        const char* text;
        // The expected result, where 0 stands for a line that is absent or rejected and 1 kB
        // counts as 1024 bytes.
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
    // /proc/self/status puts a tab after the colon.
    EXPECT_EQ(KilobytesLineOf("Name:\tx\nVmSize:\t  257988 kB\n", "VmSize:"), 257988ull * 1024);
}

// The figure depends on the machine, so the test can only demand that it is not zero.
TEST(MemoryInfo, TheMachineHasSomeMemory) {
    EXPECT_GT(AvailableMemory().bytes, 0u);
}

// A cgroup tree in a temporary directory: Write("a/memory.max", "max").
class CgroupTree : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cgroup_tree-XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs a writable buffer, and pattern then
        // holds the real directory name. A failed ASSERT here keeps the test body from running.
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_root = pattern;
    }
    void TearDown() override { fs::remove_all(m_root); }
    // Parent directories are made first because ofstream creates none. The temporary stream closes
    // at the end of its statement, so the text can be read at once, and a second Write to the same
    // file replaces its content.
    void Write(const std::string& file, const std::string& text) {
        fs::create_directories((m_root / file).parent_path());
        std::ofstream(m_root / file) << text;
    }
    // The temporary root stands in for the cgroup mount. An empty optional means no limit applies,
    // which differs from 0, a limit already used up.
    std::optional<std::uint64_t> Left(const std::string& procCgroup) {
        return CgroupMemoryLeft(procCgroup, m_root.string());
    }
    fs::path m_root;
};

TEST_F(CgroupTree, Version2NoLimitIsNone) {
    Write("user.slice/job/memory.max", "max\n");
    Write("user.slice/job/memory.current", "123456\n");
    Write("user.slice/memory.max", "max\n");
    EXPECT_EQ(Left("0::/user.slice/job\n"), std::nullopt);
    EXPECT_EQ(Left(""), std::nullopt) << "no cgroup line";
    EXPECT_EQ(Left("0::/elsewhere\n"), std::nullopt) << "a cgroup without files";
}

TEST_F(CgroupTree, Version2LimitLessUsageWithoutTheInactiveFileCache) {
    Write("job/memory.max", "1000000000\n");
    Write("job/memory.current", "300000000\n");
    Write("job/memory.stat", "anon 200000000\nfile 100000000\ninactive_file 40000000\n");
    // Only inactive_file is taken off the usage: 1000000000 - 260000000 = 740000000 bytes.
    EXPECT_EQ(Left("0::/job\n"), 1000000000u - (300000000u - 40000000u));
    // The cgroup of a namespace is its mount's root.
    Write("memory.max", "700000000\n");
    Write("memory.current", "100000000\n");
    // The root has no memory.stat, so its whole usage counts.
    EXPECT_EQ(Left("0::/\n"), 600000000u);
}

TEST_F(CgroupTree, TheLeastOfTheCgroupAndThoseAboveIt) {
    Write("slurm/memory.max", "500000000\n");
    Write("slurm/memory.current", "450000000\n");
    Write("slurm/job_7/memory.max", "max\n");
    Write("slurm/job_7/step_0/memory.max", "400000000\n");
    Write("slurm/job_7/step_0/memory.current", "100000000\n");
    // step_0 alone would leave 300000000, job_7 sets no limit, and slurm leaves 500000000 -
    // 450000000.
    EXPECT_EQ(Left("0::/slurm/job_7/step_0\n"), 50000000u) << "the parent's limit leaves less";
    Write("slurm/memory.current", "600000000\n");
    // Usage is now 100000000 above the limit; a plain unsigned subtraction would wrap to a huge
    // value.
    EXPECT_EQ(Left("0::/slurm/job_7/step_0\n"), 0u) << "a limit used up leaves nothing";
    Write("slurm/memory.max", "damaged\n");
    // With slurm out of account, step_0 decides: 400000000 - 100000000. The path's trailing slash
    // must not matter.
    EXPECT_EQ(Left("0::/slurm/job_7/step_0/\n"), 300000000u) << "a damaged limit counts not";
}

TEST_F(CgroupTree, Version1MemoryController) {
    Write("memory/docker/abc/memory.limit_in_bytes", "2000000000\n");
    Write("memory/docker/abc/memory.usage_in_bytes", "500000000\n");
    Write("memory/docker/abc/memory.stat", "cache 300000000\ntotal_inactive_file 100000000\n");
    Write("memory/docker/memory.limit_in_bytes", "9223372036854771712\n");  // unlimited
    Write("memory/memory.limit_in_bytes", "9223372036854771712\n");
    const std::string cgroup =
        "12:cpuset:/docker/abc\n7:cpu,cpuacct:/docker/abc\n"
        "4:blkio,memory:/docker/abc\n0::/docker/abc\n";
    // The memory controller is found within the list "blkio,memory", and version 1 takes off
    // total_inactive_file: 2000000000 - (500000000 - 100000000).
    EXPECT_EQ(Left(cgroup), 1600000000u);
    EXPECT_EQ(Left("4:memory:/docker\n"), std::nullopt) << "unlimited is no limit";
    // A hybrid system: version 2 in "unified" beside version 1; the least wins.
    Write("unified/docker/abc/memory.max", "1000000000\n");
    Write("unified/docker/abc/memory.current", "0\n");
    // Version 2 leaves 1000000000 - 0, less than the 1600000000 of version 1.
    EXPECT_EQ(Left(cgroup), 1000000000u);
}

}  // namespace
}  // namespace aerostep
