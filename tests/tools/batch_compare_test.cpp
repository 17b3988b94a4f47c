// aerostep-batch --compare as a user meets it: each scheme's dump is the one
// of its solo run byte for byte, a failing scheme fails alone, and a bad list
// of schemes is one line of error.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/run_process.h"

namespace aerostep::test {
namespace {

namespace fs = std::filesystem;

// A small grid, so that runs take milliseconds.
const std::vector<std::string> kSmall = {"--set", "Nx=30", "--set", "Ny=12",  "--set",
                                         "Mx=6",  "--set", "My=3",  "--quiet"};

std::vector<std::string> Small(std::vector<std::string> a) {
    a.insert(a.begin(), kSmall.begin(), kSmall.end());
    return a;
}

std::string Read(const fs::path& path) {
    std::ostringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

class BatchCompare : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "batch_compare_test-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    ProcessResult Run(const std::vector<std::string>& args) {
        return RunProcess(BatchProgram(), args, m_dir.string(), 120);
    }
    fs::path m_dir;
};

// The dumps of a comparison to the end of the run, and to a step limit, are
// those of each scheme's solo run, whatever the thread count.
TEST_F(BatchCompare, EachSchemesDumpIsItsSoloRun) {
    const struct {
        std::vector<std::string> extra;
        const char* list;
    } cases[] = {
        {{"--set", "Lt=0.3"}, "godunov,harten,lax-wendroff"},
        {{"--steps", "40", "--threads", "3"}, "lax-wendroff,godunov"},
        {{"--steps", "25", "--threads", "1"}, "harten,godunov"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = Small(c.extra);
        std::vector<std::string> compare = args;
        compare.insert(compare.end(), {"--compare", c.list, "--dump", "run.txt"});
        const ProcessResult r = Run(compare);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("pair (A - B)"), std::string::npos) << r.out;
        std::stringstream names(c.list);
        std::string name;
        while (std::getline(names, name, ',')) {
            std::vector<std::string> solo = args;
            solo.insert(solo.end(), {"--method", name, "--dump", "solo.txt"});
            ASSERT_EQ(Run(solo).status, 0);
            const std::string dump = Read(m_dir / ("run." + name + ".txt"));
            EXPECT_FALSE(dump.empty()) << name;
            EXPECT_EQ(dump, Read(m_dir / "solo.txt")) << name << " with " << c.list;
            EXPECT_NE(r.out.find("\n" + name + " "), std::string::npos) << r.out;
        }
    }
}

// ViscosityCoef = 17 blows Lax-Wendroff up and means nothing to Godunov: the
// run fails with Lax-Wendroff's message, Godunov's results and dump are whole.
TEST_F(BatchCompare, AFailingSchemeFailsAlone) {
    const ProcessResult r = Run(Small({"--set", "ViscosityCoef=17", "--set", "Lt=0.3", "--compare",
                                       "lax-wendroff,godunov", "--dump", "run"}));
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("lax-wendroff: Ошибка в "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("godunov: "), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("lax-wendroff  failed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("godunov       done"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(m_dir / "run.lax-wendroff"));
    const ProcessResult solo = Run(Small(
        {"--set", "ViscosityCoef=17", "--set", "Lt=0.3", "--method", "godunov", "--dump", "solo"}));
    ASSERT_EQ(solo.status, 0) << solo.err;
    EXPECT_EQ(Read(m_dir / "run.godunov"), Read(m_dir / "solo"));
}

TEST_F(BatchCompare, BadListsAreOneLineErrors) {
    const struct {
        const char* list;
        const char* mention;
    } cases[] = {
        {"godunov", "two or three"},
        {"", "unknown scheme ''"},
        {"godunov,godunov", "named twice"},
        {"godunov,euler", "unknown scheme 'euler'"},
        {"godunov,harten,", "unknown scheme ''"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = Run(Small({"--compare", c.list}));
        EXPECT_EQ(r.status, 2) << c.list;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err.rfind("aerostep-batch: --compare ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << r.err;
    }
    const ProcessResult probe = Run(Small({"--compare", "godunov,harten", "--probe", "1,0.5"}));
    EXPECT_EQ(probe.status, 2);
    EXPECT_NE(probe.err.find("do not go with --compare"), std::string::npos) << probe.err;
    const ProcessResult missing = Run(Small({"--compare"}));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("--compare needs"), std::string::npos) << missing.err;
}

#ifdef AEROSTEP_BATCH_PICTURES
// One side-by-side picture per view (a profile: one plot for all), one
// difference map per pair and quantity.
TEST_F(BatchCompare, PicturesPerViewAndDifferenceMapsPerPair) {
    const ProcessResult r =
        Run(Small({"--steps", "10", "--compare", "godunov,harten,lax-wendroff", "--png", "p",
                   "--views", "isolines:R,surface:P,profile:R@y=0.5", "--size", "200x100"}));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name :
         {"compare-R-isolines.png", "compare-P-surface.png", "diff-R-godunov-harten.png",
          "diff-P-godunov-harten.png", "diff-R-godunov-lax-wendroff.png",
          "diff-P-harten-lax-wendroff.png", "compare-R-profile-y0.5.png"})
        EXPECT_GT(fs::file_size(m_dir / "p" / name), 100u) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "p"), fs::directory_iterator()), 9);
}
#endif

TEST_F(BatchCompare, HelpAndReadmeShowTheOption) {
    const ProcessResult r = Run({"--help"});
    EXPECT_NE(r.out.find("--compare LIST"), std::string::npos);
    const std::string readme = Read(AEROSTEP_README);
    EXPECT_NE(readme.find("--compare"), std::string::npos);
}

}  // namespace
}  // namespace aerostep::test
