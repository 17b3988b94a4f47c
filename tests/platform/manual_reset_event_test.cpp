#include "platform/manual_reset_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace aerostep {
namespace {

TEST(ManualResetEvent, StaysSetForEveryWaiterUntilReset) {
    ManualResetEvent e;
    EXPECT_FALSE(e.IsSet());
    e.Set();
    e.Wait();  // a Set before the Wait is not lost
    e.Wait();  // and it lets every waiter pass
    EXPECT_TRUE(e.IsSet());
    e.Reset();
    EXPECT_FALSE(e.IsSet());
}

TEST(ManualResetEvent, SetReleasesAllBlockedWaiters) {
    ManualResetEvent e;
    std::atomic<int> passed{0};
    std::thread a([&] {
        e.Wait();
        ++passed;
    });
    std::thread b([&] {
        e.Wait();
        ++passed;
    });
    e.Set();
    a.join();
    b.join();
    EXPECT_EQ(passed, 2);
}

}  // namespace
}  // namespace aerostep
