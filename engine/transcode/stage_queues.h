#pragma once
// The queues between the conversion's threads. Both hold a few items at most, so that memory
// stays bounded whatever the source's length; both wake everyone for good on Close.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace velmora {

// First in, first out, for any number of producers and consumers: Push waits for room, Pop for
// an item.
template <typename Item> class BoundedQueue {
public:
    explicit BoundedQueue(size_t capacity) : m_capacity(capacity) {}

    void Push(Item item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_roomFreed.wait(lock, [this] { return m_closed || m_items.size() < m_capacity; });
        if (m_closed)
            return;
        m_items.push_back(std::move(item));
        lock.unlock();
        m_itemAdded.notify_one();
    }

    // False once the queue is closed.
    bool Pop(Item& item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_itemAdded.wait(lock, [this] { return m_closed || !m_items.empty(); });
        if (m_closed)
            return false;
        item = std::move(m_items.front());
        m_items.pop_front();
        lock.unlock();
        m_roomFreed.notify_one();
        return true;
    }

    bool Full()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.size() >= m_capacity;
    }

    void Close()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_itemAdded.notify_all();
        m_roomFreed.notify_all();
    }

private:
    const size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_itemAdded;
    std::condition_variable m_roomFreed;
    std::deque<Item> m_items;
    bool m_closed = false;
};

// Items numbered 0, 1, 2, ... that several threads finish in any order, taken out by one thread
// in their numbers' order. A thread that is `span` or more numbers ahead of the next one to be
// taken waits: the items in between are in the hands of the other threads, which never wait for
// it, so the queue holds fewer than `span` items and cannot lock up.
template <typename Item> class InOrderQueue {
public:
    explicit InOrderQueue(int64_t span) : m_span(span) {}

    void Push(int64_t number, Item item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_taken.wait(lock, [&] { return m_closed || number < m_next + m_span; });
        if (m_closed)
            return;
        m_items.emplace(number, std::move(item));
        const bool next = number == m_next;
        lock.unlock();
        if (next)
            m_nextReady.notify_one();
    }

    // The next item in order; false once the queue is closed.
    bool Pop(Item& item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_nextReady.wait(lock, [this] { return m_closed || m_items.count(m_next) != 0; });
        if (m_closed)
            return false;
        const auto found = m_items.find(m_next);
        item = std::move(found->second);
        m_items.erase(found);
        ++m_next;
        lock.unlock();
        m_taken.notify_all();
        return true;
    }

    void Close()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_nextReady.notify_all();
        m_taken.notify_all();
    }

private:
    const int64_t m_span;
    std::mutex m_mutex;
    std::condition_variable m_nextReady;
    std::condition_variable m_taken;
    std::map<int64_t, Item> m_items;
    int64_t m_next = 0;
    bool m_closed = false;
};

}  // namespace velmora
