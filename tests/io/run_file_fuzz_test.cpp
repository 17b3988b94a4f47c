// The run file reader against hostile bytes: every truncation and every
// flipped bit of a real file, random files, and random payloads with a right
// checksum. The reader must never crash or trip a sanitizer, and must give
// either an error or exactly the saved state.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "io/run_file.h"
#include "tests/io/run_case.h"

namespace aerostep::io {
namespace {

class RunFileFuzz : public ::testing::Test {
  protected:
    void SetUp() override {
        // A small grid keeps a file at a few kilobytes, so that every
        // length and every bit can be tried, under the sanitizers too.
        testing::SolverRun run(Godunov);
        run.state->params.Nx = 7;
        run.state->params.Ny = 5;
        run.state->params.Mx = 3;
        run.state->params.My = 2;
        run.state->Reinitialise();
        ASSERT_TRUE(run.StepTo(4));
        TakeSnapshot(*run.state, run.data, *saved);
        ASSERT_EQ(CheckSnapshot(*saved), "");
        good = RunFileBytes(*saved);
    }
    // Parses `bytes`: an accepted file must give exactly the state it holds
    // (written again, the same bytes), and a refused one leaves the target as
    // it was.
    void Expect(const std::string& bytes, bool mayBeAccepted) {
        out->Jt = 777;
        const std::string error = ParseRunFile(bytes, "f.run", *out);
        if (error.empty()) {
            ASSERT_TRUE(mayBeAccepted) << "accepted a damaged file";
            ASSERT_TRUE(RunFileBytes(*out) == bytes) << "the state read is not the file's";
            return;
        }
        ASSERT_EQ(error.rfind("f.run: ", 0), 0u) << error;
        ASSERT_EQ(out->Jt, 777) << "changed by a refused file";
    }
    std::string Header(std::size_t payloadSize, std::uint64_t sum) const {
        char line[96];
        std::snprintf(line, sizeof line,
                      "AEROSTEP RUN FILE\nformat 2\ngrid 7 5\npayload %zu fnv1a64 %016llx\n",
                      payloadSize, static_cast<unsigned long long>(sum));
        return line;
    }

    std::unique_ptr<RunSnapshot> saved = std::make_unique<RunSnapshot>();
    std::unique_ptr<RunSnapshot> out = std::make_unique<RunSnapshot>();
    std::string good;
    std::mt19937_64 random{20261218};
};

TEST_F(RunFileFuzz, EveryTruncationIsRefused) {
    for (std::size_t n = 0; n < good.size(); ++n) {
        Expect(good.substr(0, n), false);
        if (HasFatalFailure()) FAIL() << "at length " << n;
    }
    Expect(good, true);
}

TEST_F(RunFileFuzz, EveryFlippedBitIsRefused) {
    for (std::size_t k = 0; k < 8 * good.size(); ++k) {
        std::string f = good;
        f[k / 8] = static_cast<char>(f[k / 8] ^ (1 << (k % 8)));
        Expect(f, false);
        if (HasFatalFailure()) FAIL() << "at bit " << k;
    }
}

TEST_F(RunFileFuzz, RandomFilesAndRandomPayloadsWithARightChecksum) {
    const std::size_t headerSize = good.find('\n', good.find("payload")) + 1;
    const std::size_t size = good.size() - headerSize;
    int accepted = 0;
    for (int k = 0; k < 3000; ++k) {
        std::string bytes(random() % 4096, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        switch (k % 3) {
            case 0:  // anything
                break;
            case 1:  // a right header before random bytes of the right size
                bytes.resize(size);
                bytes = Header(size, Fnv1a64(bytes.data(), size)) + bytes;
                break;
            case 2: {  // the real file with a few of its values replaced, checksum right
                bytes = good.substr(headerSize);
                for (int n = 1 + int(random() % 3); n > 0; --n) {
                    const std::size_t at = 8 * (random() % (size / 8));
                    const std::uint64_t v = random() % 2 ? random() : random() % 300;
                    for (int b = 0; b < 8; ++b) bytes[at + b] = static_cast<char>(v >> (8 * b));
                }
                bytes = Header(size, Fnv1a64(bytes.data(), size)) + bytes;
                break;
            }
        }
        Expect(bytes, true);
        if (HasFatalFailure()) FAIL() << "at case " << k;
        accepted += ParseRunFile(bytes, "f.run", *out).empty();
    }
    // Some forged values pass every check (a cell's value replaced by
    // another finite one): those files must have been read exactly.
    EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace aerostep::io
