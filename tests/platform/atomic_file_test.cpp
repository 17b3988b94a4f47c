#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace aerostep {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "atomic_file_test-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Path(const char* name) const { return (m_dir / name).string(); }
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
    }
    static std::string Get(const std::string& path) {
        std::ostringstream s;
        s << std::ifstream(path).rdbuf();
        return s.str();
    }
    // The names in the directory, in one string.
    std::string Listing() const {
        std::string names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names += e.path().filename().string() + " ";
        return names;
    }

    fs::path m_dir;
};

TEST_F(AtomicFileTest, TheTargetKeepsItsOldContentsUntilTheCommit) {
    const std::string path = Path("dump.txt");
    Put(path, "old\n");
    AtomicFile f;
    ASSERT_TRUE(f.Open(path)) << f.Error();
    ASSERT_TRUE(f.Write("new", 3));
    std::fflush(f.Stream());
    EXPECT_EQ(Get(path), "old\n");
    ASSERT_TRUE(f.Commit()) << f.Error();
    EXPECT_EQ(Get(path), "new");
    EXPECT_EQ(Listing(), "dump.txt ");
}

TEST_F(AtomicFileTest, AFileNotCommittedLeavesTheTargetAndNoTemporary) {
    const std::string path = Path("dump.txt");
    Put(path, "old\n");
    {
        AtomicFile f;
        ASSERT_TRUE(f.Open(path));
        ASSERT_TRUE(f.Write("partial", 7));
    }
    EXPECT_EQ(Get(path), "old\n");
    EXPECT_EQ(Listing(), "dump.txt ");
}

TEST_F(AtomicFileTest, TheSignalCleanupRemovesPendingTemporariesOnly) {
    const std::string done = Path("done.txt"), pending = Path("pending.txt");
    AtomicFile a, b;
    ASSERT_TRUE(a.Open(done));
    ASSERT_TRUE(a.Write("a", 1));
    ASSERT_TRUE(a.Commit());
    ASSERT_TRUE(b.Open(pending));
    EXPECT_NE(Listing().find(".pending.txt.tmp-"), std::string::npos) << Listing();
    RemovePendingAtomicFiles();
    EXPECT_EQ(Listing(), "done.txt ");
    EXPECT_EQ(Get(done), "a");
}

TEST_F(AtomicFileTest, ALinkStaysALinkAndTheModeIsKept) {
    const std::string target = Path("target.txt"), link = Path("link.txt");
    Put(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink(target, link);
    AtomicFile f;
    ASSERT_TRUE(f.Open(link)) << f.Error();
    ASSERT_TRUE(f.Write("new", 3));
    ASSERT_TRUE(f.Commit()) << f.Error();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Get(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A failed write gives the system's reason, by Write, by Commit, and through
// Stream() before Commit.
TEST_F(AtomicFileTest, AFailedWriteGivesTheSystemsReason) {
    const std::string big(1 << 16, 'x');
    const std::string reason = "write failed: No space left on device";
    AtomicFile a;
    ASSERT_TRUE(a.Open("/dev/full")) << a.Error();
    EXPECT_FALSE(a.Write(big.data(), big.size()));
    EXPECT_EQ(a.Error(), reason);
    AtomicFile b;
    ASSERT_TRUE(b.Open("/dev/full")) << b.Error();
    ASSERT_TRUE(b.Write("x", 1));
    EXPECT_FALSE(b.Commit());
    EXPECT_EQ(b.Error(), reason);
    AtomicFile c;
    ASSERT_TRUE(c.Open("/dev/full")) << c.Error();
    std::fputs("x", c.Stream());
    EXPECT_NE(std::fflush(c.Stream()), 0);
    EXPECT_EQ(c.Error(), reason);
}

TEST_F(AtomicFileTest, PlacesThatCannotTakeTheFileAreRefusedBeforeWriting) {
    fs::create_directory(m_dir / "sub");
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {Path("sub"), "directory"},
        {Path("sub") + "/", "directory"},
        {Path("missing") + "/dump.txt", "cannot create"},
        {"", "no file name"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(CheckAtomicFilePlace(c.path).find(c.reason), std::string::npos)
            << c.path << ": " << CheckAtomicFilePlace(c.path);
        AtomicFile f;
        EXPECT_FALSE(f.Open(c.path)) << c.path;
        EXPECT_NE(f.Error().find(c.reason), std::string::npos) << c.path << ": " << f.Error();
    }
    EXPECT_EQ(CheckAtomicFilePlace(Path("new.txt")), "");
    EXPECT_EQ(Listing(), "sub ");  // the check leaves nothing behind
}

}  // namespace
}  // namespace aerostep
