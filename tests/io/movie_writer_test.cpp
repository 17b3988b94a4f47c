// The movie writer on its own: frames in, a movie ffprobe reads back with
// every frame; a recording dropped or refused leaves the earlier file.
#include "io/movie_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace aerostep::io {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a target that has vanished also fails
// the comparison with its earlier contents.
std::string Read(const fs::path& p) {
    std::ostringstream s;
    s << std::ifstream(p, std::ios::binary).rdbuf();
    return s.str();
}

// "codec,width,height,frames" as ffprobe decodes the movie.
std::string Probe(const fs::path& p) {
    // -count_frames makes ffprobe decode the stream and count what comes out, instead of relying
    // on a number in the container. Its errors are discarded: a movie it cannot read gives an
    // empty or shorter answer, which matches no expected text.
    const std::string command =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
        p.string() + "' 2>/dev/null";
    std::string out;
    if (std::FILE* f = popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, f)) out += buf;
        pclose(f);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

class MovieWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "movie_writer_test-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    // A frame whose colour moves with k, 0xffRRGGBB words.
    std::vector<std::uint32_t> Frame(int w, int h, int k) const {
        std::vector<std::uint32_t> f(static_cast<size_t>(w) * h);
        // Red moves by 8 a frame and blue by 20: pixel (10, 5) of frame 3 is 0xff22053c. Blue is
        // not masked, so k must stay at 12 or below; 13 * 20 = 260 would spill into green.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f[y * w + x] = 0xff000000u | ((x + k * 8) & 255) << 16 | (y & 255) << 8 | (k * 20);
        return f;
    }
    // Finds leftovers by ".tmp-" in their names, so it must follow the writer if that naming
    // changes.
    bool NoTemporaries() const {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".tmp-") != std::string::npos) return false;
        return true;
    }
    fs::path dir;
};

TEST_F(MovieWriterTest, EveryFrameComesBackInEachFormat) {
    if (!fs::exists("/usr/bin/ffprobe")) GTEST_SKIP() << "no ffprobe";
    struct Case {
        const char* name;
        int w, h;
        const char* expected;  // H.264 and VP8 cut odd sides to even ones
    } cases[] = {
        {"a.mp4", 97, 61, "h264,96,60,12"},
        {"a.mkv", 64, 48, "h264,64,48,12"},
        {"a.webm", 65, 33, "vp8,64,32,12"},
        {"a.gif", 65, 33, "gif,65,33,12"},
    };
    for (const Case& c : cases) {
        MovieWriter m;
        // The last option is the frame rate; that it equals the number of frames only makes each
        // movie one second long.
        ASSERT_EQ(m.Open({(dir / c.name).string(), c.w, c.h, 12}), "") << c.name;
        for (int k = 0; k < 12; ++k) {
            const auto f = Frame(c.w, c.h, k);
            // The stride is that of the full source row, 97 * 4 = 388 bytes for the first case,
            // even where the movie loses the odd column.
            ASSERT_TRUE(m.AddFrame(reinterpret_cast<const std::uint8_t*>(f.data()), c.w * 4));
        }
        EXPECT_EQ(m.FramesQueued(), 12);
        // The movie is probed only after Finish has succeeded.
        ASSERT_EQ(m.Finish(), "") << c.name;
        EXPECT_EQ(Probe(dir / c.name), c.expected) << c.name;
    }
    EXPECT_TRUE(NoTemporaries());
}

TEST_F(MovieWriterTest, ADroppedOrRefusedRecordingLeavesTheEarlierFile) {
    const fs::path target = dir / "old.mp4";
    // The temporary stream closes at the end of this statement, so the text is on file before a
    // writer opens the same path.
    std::ofstream(target) << "earlier\n";
    {
        MovieWriter m;
        ASSERT_EQ(m.Open({target.string(), 32, 32, 10}), "");
        const auto f = Frame(32, 32, 1);
        ASSERT_TRUE(m.AddFrame(reinterpret_cast<const std::uint8_t*>(f.data()), 32 * 4));
        m.Abort();
        EXPECT_FALSE(m.AddFrame(reinterpret_cast<const std::uint8_t*>(f.data()), 32 * 4));
    }
    {
        MovieWriter m;  // never finished: the destructor drops it
        ASSERT_EQ(m.Open({target.string(), 32, 32, 10}), "");
    }
    // Checked after both blocks, when both writers have been destroyed.
    EXPECT_EQ(Read(target), "earlier\n");
    EXPECT_TRUE(NoTemporaries());

    struct Bad {
        MovieOptions o;
        const char* mention;
    } bad[] = {
        {{(dir / "a.avi").string(), 32, 32, 10}, ".mp4, .mkv, .webm or .gif"},
        {{(dir / "a.mp4").string(), 32, 32, 0}, "frame rate"},
        {{(dir / "a.mp4").string(), 1, 32, 10}, "at least 2 x 2"},
        {{(dir / "none" / "a.mp4").string(), 32, 32, 10}, ""},
    };
    for (const Bad& b : bad) {
        MovieWriter m;
        const std::string e = m.Open(b.o);
        EXPECT_NE(e, "") << b.o.path;
        // An empty mention is found in any text, so the case of the missing directory asks only
        // for some message.
        EXPECT_NE(e.find(b.mention), std::string::npos) << e;
        // After a refused Open, AddFrame must return false without touching the null pixels.
        EXPECT_FALSE(m.AddFrame(nullptr, 0));
    }
    EXPECT_FALSE(fs::exists(dir / "a.mp4"));
}

}  // namespace
}  // namespace aerostep::io
