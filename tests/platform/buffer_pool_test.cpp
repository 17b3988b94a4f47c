// The buffer pool: a buffer is taken again only once every holder of its
// published copy has let go, and the one handed back is the one taken next;
// buffers may outlive the pool. A reader on another thread reads, lets go,
// and takes no lock while the writer refills (run it under ThreadSanitizer
// too: only the hand-back orders the reads before the writes).
#include "platform/buffer_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace aerostep {
namespace {

TEST(BufferPool, ABufferComesBackOnlyFromItsLastHolder) {
    BufferPool<std::vector<int>> pool;
    std::unique_ptr<std::vector<int>> a = pool.Take();
    a->assign(3, 7);
    const std::vector<int>* address = a.get();
    std::shared_ptr<const std::vector<int>> first = pool.Publish(std::move(a));
    std::shared_ptr<const std::vector<int>> second = first;
    first.reset();
    std::unique_ptr<std::vector<int>> b = pool.Take();
    EXPECT_NE(b.get(), address) << "taken while a copy is held";
    EXPECT_TRUE(b->empty()) << "a new buffer starts empty";
    EXPECT_EQ(pool.Made(), 2u);
    second.reset();
    pool.Publish(std::move(b)).reset();
    // Both are back: the last one handed back comes first, with its contents.
    std::unique_ptr<std::vector<int>> c = pool.Take(), d = pool.Take();
    EXPECT_NE(c.get(), address);
    EXPECT_EQ(d.get(), address);
    EXPECT_EQ(*d, std::vector<int>(3, 7));
    EXPECT_EQ(pool.Made(), 2u) << "a buffer was made while two were free";
}

TEST(BufferPool, BuffersMayOutliveThePool) {
    std::shared_ptr<const std::vector<int>> kept;
    {
        BufferPool<std::vector<int>> pool;
        std::unique_ptr<std::vector<int>> b = pool.Take();
        b->push_back(1);
        kept = pool.Publish(std::move(b));
    }
    EXPECT_EQ(kept->front(), 1);
    kept.reset();  // returns to what is left of the pool, and is freed with it
}

// The reader is the last holder: it takes the published buffer under a
// lock, reads it after that lock, lets go and says so with a relaxed store;
// the writer, told by a relaxed load, takes the same buffer and refills it
// before it takes any lock.
TEST(BufferPool, TheLastReaderHandsTheBufferBackToTheWriter) {
    BufferPool<std::vector<int>> pool;
    std::shared_ptr<const std::vector<int>> handed;  // guarded by `mutex`
    std::mutex mutex;
    std::atomic<int> published{0}, read{0};
    constexpr int kRounds = 100;
    std::thread reader([&] {
        for (int k = 1; k <= kRounds; ++k) {
            while (published.load(std::memory_order_relaxed) < k) std::this_thread::yield();
            std::shared_ptr<const std::vector<int>> held;
            {
                std::lock_guard lock(mutex);
                held = std::move(handed);
            }
            ASSERT_NE(held, nullptr);
            int wrong = 0;
            for (int v : *held) wrong += v != k;
            EXPECT_EQ(wrong, 0) << "round " << k;
            held.reset();
            read.store(k, std::memory_order_relaxed);
        }
    });
    const std::vector<int>* address = nullptr;
    for (int k = 1; k <= kRounds; ++k) {
        std::unique_ptr<std::vector<int>> next = pool.Take();
        if (address) {
            EXPECT_EQ(next.get(), address) << "round " << k << ": not handed back";
        }
        address = next.get();
        next->assign(1000, k);
        std::shared_ptr<const std::vector<int>> p = pool.Publish(std::move(next));
        {
            std::lock_guard lock(mutex);
            handed = std::move(p);
        }
        published.store(k, std::memory_order_relaxed);
        while (read.load(std::memory_order_relaxed) < k) std::this_thread::yield();
    }
    reader.join();
    EXPECT_EQ(pool.Made(), 1u);
}

}  // namespace
}  // namespace aerostep
