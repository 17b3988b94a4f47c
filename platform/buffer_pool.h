#pragma once

// Buffers that one thread fills and then shares with any number of readers,
// reused once the last reader lets go of them.
//
// A buffer comes out of the pool for its writer alone (Take), is filled and
// published as a shared pointer to const (Publish). The last copy of that
// pointer to go, on whatever thread, hands the buffer back under the pool's
// lock; Take takes its buffers under the same lock. So every read of a
// reader happens before the next write to the buffer: its release of the
// pointer is ordered before the hand-back, and the hand-back before the
// Take. (A buffer picked because its use_count() is 1 has no such order: that
// count is read without any synchronisation.)
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace aerostep {

template <class T>
class BufferPool {
  public:
    BufferPool() : m_shelf(std::make_shared<Shelf>()) {}
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;

    // A buffer that no one else refers to: one handed back (its old
    // contents) or a new one (T's default).
    std::unique_ptr<T> Take() {
        std::lock_guard lock(m_shelf->mutex);
        if (m_shelf->free.empty()) {
            // Room for every buffer made, so that a hand-back never allocates.
            m_shelf->free.reserve(++m_shelf->made);
            return std::make_unique<T>();
        }
        std::unique_ptr<T> b = std::move(m_shelf->free.back());
        m_shelf->free.pop_back();
        return b;
    }

    // Shares `buffer` (from Take) read-only; when the last copy is gone it
    // returns to the pool. The pool may go first: the buffers out then
    // keep what they return to, and are freed with it.
    std::shared_ptr<const T> Publish(std::unique_ptr<T> buffer) {
        return std::shared_ptr<const T>(buffer.release(), [shelf = m_shelf](const T* b) {
            // The buffer was made non-const by Take.
            std::unique_ptr<T> back(const_cast<T*>(b));
            std::lock_guard lock(shelf->mutex);
            shelf->free.push_back(std::move(back));
        });
    }

    // The number of buffers made so far (takes the lock).
    std::size_t Made() const {
        std::lock_guard lock(m_shelf->mutex);
        return m_shelf->made;
    }

  private:
    struct Shelf {
        std::mutex mutex;
        std::vector<std::unique_ptr<T>> free;  // guarded
        std::size_t made = 0;                  // guarded
    };
    std::shared_ptr<Shelf> m_shelf;
};

}  // namespace aerostep
