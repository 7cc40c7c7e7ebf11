#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of worker threads running posted jobs in arrival order. Each
// worker keeps its thread (and so its database connection) for the whole
// run; a job is one complete request, never a connection.
class WorkerPool
{
public:
    explicit WorkerPool(int workers);
    ~WorkerPool(); // stop()

    void post(std::function<void()> job); // ignored once stopping
    // Lets the running jobs end, drops the queued ones and joins the threads.
    void stop();
    int queued() const;

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};
