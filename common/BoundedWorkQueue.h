#pragma once
// BoundedWorkQueue: items handed from producers to worker threads in order,
// with a limit on the items waiting, so a fast producer cannot fill the memory
// ahead of slow workers. The first failure of any side ends the run for all.
//
//   BoundedWorkQueue<Job> jobs(2 * nWorkers);
//   producer:  if (!jobs.push(std::move(job), strError)) return false;   // the run failed
//              ... jobs.close();                                         // no more items
//   worker:    Job job;
//              while (jobs.take(job))
//                  if (!Do(job, strError)) jobs.fail(strError);
//   owner:     join the workers; jobs.failed(strError) tells whether the run failed

#include <QString>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

template <typename T>
class BoundedWorkQueue
{
public:
    // At most nMaxWaiting items wait for a taker; at least one.
    explicit BoundedWorkQueue(size_t nMaxWaiting) : m_nMaxWaiting(std::max<size_t>(1, nMaxWaiting)) {}
    BoundedWorkQueue(const BoundedWorkQueue&) = delete;
    BoundedWorkQueue& operator=(const BoundedWorkQueue&) = delete;

    // Queues the item, waiting while the queue is full. False with the reason
    // once the run failed or the queue was closed; the item is then dropped.
    bool push(T item, QString& strError)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_roomMade.wait(lock, [this]() { return m_bFailed || m_bClosed || m_items.size() < m_nMaxWaiting; });
            if (!Accepting(strError))
                return false;
            m_items.push_back(std::move(item));
        }
        m_itemCame.notify_one();
        return true;
    }

    // Queues the item only where that needs no wait. False leaves the item
    // with the caller: the queue is full, closed, or the run failed (failed()).
    bool tryPush(T& item)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bFailed || m_bClosed || m_items.size() >= m_nMaxWaiting)
                return false;
            m_items.push_back(std::move(item));
        }
        m_itemCame.notify_one();
        return true;
    }

    // The next item, waiting for one. False when no more will come (closed
    // and taken to the last) or the run failed.
    bool take(T& item)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_itemCame.wait(lock, [this]() { return m_bFailed || m_bClosed || !m_items.empty(); });
            if (m_bFailed || m_items.empty())
                return false;
            item = std::move(m_items.front());
            m_items.pop_front();
        }
        // A producer waiting for room goes on.
        m_roomMade.notify_one();
        return true;
    }

    // No more items come: takers get the waiting ones, then false.
    void close()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bClosed = true;
        }
        WakeEveryone();
    }

    // Ends the run: keeps the first reason, drops the waiting items and wakes
    // every producer and taker, which then return false.
    void fail(const QString& strReason)
    {
        std::deque<T> dropped;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_bFailed) {
                m_bFailed = true;
                m_strFailure = strReason;
            }
            dropped.swap(m_items);
        }
        WakeEveryone();
    }

    // For an owner that stops early: drops the waiting items and closes, so
    // takers return false at once.
    void stop()
    {
        std::deque<T> dropped;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            dropped.swap(m_items);
            m_bClosed = true;
        }
        WakeEveryone();
    }

    // True with the first failure's reason once the run failed.
    bool failed(QString& strReason) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bFailed)
            strReason = m_strFailure;
        return m_bFailed;
    }

private:
    void WakeEveryone()
    {
        m_itemCame.notify_all();
        m_roomMade.notify_all();
    }

    // Whether an item may still be queued; else the reason why not.
    bool Accepting(QString& strError) const
    {
        if (m_bFailed) {
            strError = m_strFailure;
            return false;
        }
        if (m_bClosed) {
            strError = QStringLiteral("工作队列已关闭，不再接收新的工作");
            return false;
        }
        return true;
    }

    const size_t m_nMaxWaiting;
    mutable std::mutex m_mutex;
    // One item wakes one taker, one place freed one producer: with a wake
    // for everyone, every worker of an export woke for each page and all but
    // one went back to sleep. An end (close, stop, fail) wakes all of both.
    std::condition_variable m_itemCame;
    std::condition_variable m_roomMade;
    std::deque<T> m_items;
    bool m_bClosed = false;
    bool m_bFailed = false;
    QString m_strFailure;
};
