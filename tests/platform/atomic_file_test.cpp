#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
        // mkdtemp overwrites the X's in place, so the path is copied to m_dir only after this
        // call.
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Path(const char* name) const { return (m_dir / name).string(); }
    static void Put(const std::string& path, const std::string& text) {
        // The unnamed stream closes at the end of the statement, so the text is in the file before
        // Put returns.
        std::ofstream(path) << text;
    }
    static std::string Get(const std::string& path) {
        std::ostringstream s;
        // A missing file and an empty one both give an empty string here.
        s << std::ifstream(path).rdbuf();
        return s.str();
    }
    // The names in the directory, in one string.
    std::string Listing() const {
        std::string names;
        // The iteration order is unspecified, so whole-string comparisons are dependable only when
        // one name is expected.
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
    // Without the flush the new bytes could still sit in the stdio buffer, and the next check
    // would prove less.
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
        // The inner scope destroys the uncommitted file before the checks below run.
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
    // b is still open here, so its destructor later runs with its temporary already removed.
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
    // The mask drops the file type bits, leaving permissions to compare with 0640.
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

// A child that opens `path` for writing and is then killed by SIGKILL, or
// stays alive: it says so by a byte on `ready`, then waits until `hold`
// ends. Returns its pid.
pid_t WriterChild(const std::string& path, bool killed, const int ready[2], const int hold[2]) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        AtomicFile f;
        if (!f.Open(path) || !f.Write("part", 4) || std::fflush(f.Stream()) != 0) ::_exit(1);
        if (killed) ::kill(::getpid(), SIGKILL);
        if (::write(ready[1], "r", 1) != 1) ::_exit(1);
        char c;
        while (::read(hold[0], &c, 1) > 0) {
        }
        ::_exit(0);
    }
    return child;
}

// A run killed by SIGKILL leaves its temporary; the next process's first
// write into the directory removes it, and keeps a live process's
// temporary, another machine's, and every name not of this naming.
TEST_F(AtomicFileTest, ALaterWriteRemovesTheTemporariesOfKilledProcessesOnly) {
    int ready[2], hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    // The live one first: the first write of each process cleans up too.
    const pid_t live = WriterChild(Path("b.vti"), false, ready, hold);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the live writer did not open its file";
    const pid_t dead = WriterChild(Path("a.vti"), true, ready, hold);
    ::close(ready[1]);
    ::close(hold[0]);
    ::close(ready[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(dead, &status, 0), dead);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::string stale, running;
    for (const auto& e : fs::directory_iterator(m_dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".a.vti.tmp-", 0) == 0) stale = name;
        if (name.rfind(".b.vti.tmp-", 0) == 0) running = name;
    }
    ASSERT_FALSE(stale.empty() || running.empty()) << Listing();
    EXPECT_EQ(Get(Path(stale.c_str())), "part");
    // The same dead process on another machine, a directory of the same
    // naming, the old naming without the owner, and other files.
    const std::size_t owner = stale.find(".tmp-") + 5;
    const std::string otherMachine =
        stale.substr(0, owner) + "0123456789abcdef" + stale.substr(stale.find('-', owner));
    const std::string oldNaming = ".a.vti.tmp-" + std::to_string(dead) + "-0";
    const std::string asDirectory = stale.substr(0, stale.size() - 1) + "7";
    Put(Path(otherMachine.c_str()), "x");
    Put(Path(oldNaming.c_str()), "x");
    fs::create_directory(m_dir / asDirectory);
    Put(Path((stale + "x").c_str()), "x");
    Put(Path("notes.txt"), "x");

    // A process of its own, as a later run would be.
    const pid_t later = ::fork();
    if (later == 0) {
        AtomicFile f;
        ::_exit(f.Open(Path("c.csv")) && f.Write("c", 1) && f.Commit() ? 0 : 1);
    }
    ASSERT_EQ(::waitpid(later, &status, 0), later);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(hold[1]);
    ASSERT_EQ(::waitpid(live, &status, 0), live);

    EXPECT_FALSE(fs::exists(m_dir / stale)) << Listing();
    for (const std::string& kept :
         {running, otherMachine, oldNaming, asDirectory, stale + "x", std::string("notes.txt")})
        EXPECT_TRUE(fs::exists(m_dir / kept)) << kept << " in " << Listing();
    EXPECT_TRUE(fs::exists(m_dir / "c.csv"));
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
