// The members a solver's steps take, chosen from the step times of a quiet
// machine, of a competing load, of a load that comes and goes, and of shared
// cores where half the team is faster.
#include "solver/team_choice.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace aerostep {
namespace {

constexpr int kTeam = 16;

// Steps taken with times from `time(step, members)`; how many steps each
// member count took from step `from` on.
std::map<int, int> TakeSteps(int steps, const std::function<double(int, int)>& time, int from = 0) {
    TeamChoice choice;
    std::map<int, int> taken;
    for (int k = 0; k < steps; ++k) {
        const int members = choice.Members(kTeam);
        if (k >= from) ++taken[members];
        choice.Took(time(k, members));
    }
    return taken;
}

// Step times by members: the whole team, half of it, the thread alone.
double Times(int members, double whole, double half, double alone) {
    return members == kTeam ? whole : members == kTeam / 2 ? half : alone;
}

TEST(TeamChoice, EachMachineGetsItsFastestWayAtALittleCost) {
    struct Case {
        const char* name;
        double whole, half, alone;
        int fastest;  // members
        int atLeast;  // of 2000 steps
    };
    const Case cases[] = {
        // The whole team seven times faster than one thread, half 1.4 times slower.
        {"quiet", 1.0e-3, 1.4e-3, 7.0e-3, kTeam, 1950},
        // A competing load: the team slower than one thread.
        {"loaded", 1.8e-3, 1.6e-3, 1.2e-3, 1, 1900},
        // Cores shared with other guests: half the team beats the whole.
        {"shared cores", 3.0e-4, 2.3e-4, 7.0e-4, kTeam / 2, 1900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto taken = TakeSteps(2000, [&](int k, int m) {
            // A late step now and then.
            return Times(m, c.whole, c.half, c.alone) * (k % 97 == 0 ? 5.0 : 1.0);
        });
        EXPECT_GE(taken.count(c.fastest) ? taken.at(c.fastest) : 0, c.atLeast);
    }
}

TEST(TeamChoice, TheTeamComesBackWhenTheLoadGoes) {
    const auto taken = TakeSteps(
        4000,
        [](int k, int m) {
            return k < 600 ? Times(m, 1.8e-3, 1.6e-3, 1.2e-3) : Times(m, 0.3e-3, 0.45e-3, 1.0e-3);
        },
        3000);
    EXPECT_GE(taken.count(kTeam) ? taken.at(kTeam) : 0, 980);
}

TEST(TeamChoice, ASmallTeamIsNotHalvedAndReadingsThatAreNoTimeChangeNothing) {
    TeamChoice choice;
    choice.Took(-1.0);
    choice.Took(1e300);
    EXPECT_EQ(choice.Members(3), 3) << "the first steps take the team";
    for (int k = 0; k < 500; ++k) {
        const int members = choice.Members(3);
        ASSERT_TRUE(members == 3 || members == 1) << members;
        choice.Took(members == 3 ? 1e-3 : 2e-3);
    }
}

}  // namespace
}  // namespace aerostep
