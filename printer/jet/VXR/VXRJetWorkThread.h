#pragma once
// The engine's one worker thread: it runs an event loop that takes the
// engine's runs one after another, and on its way out destroys what was made
// on it (the database connection must die on the thread that made it).

#include <QThread>

#include <functional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

class CVXRJetWorkThread : public QThread
{
public:
    // fnCleanup runs on the thread after its event loop has ended.
    explicit CVXRJetWorkThread(std::function<void()> fnCleanup) : m_fnCleanup(std::move(fnCleanup)) {}

protected:
    void run() override
    {
#ifdef __GLIBC__
        // A layout frees and allocates in waves (a record's values, a page's
        // cells). By default the heap gives its top back to the system at
        // the end of every wave and faults it in again at the next one, which
        // cost a tenth of a long layout; the print client lays out its task
        // and exits, so the heap grows in larger steps and keeps what it
        // frees.
        mallopt(M_TOP_PAD, kHeapTopPad);
        mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
#endif
        exec();
        if (m_fnCleanup)
            m_fnCleanup();
    }

private:
    static constexpr int kHeapTopPad = 64 << 20;           // bytes
    static constexpr int kHeapTrimThreshold = 256 << 20;   // bytes
    std::function<void()> m_fnCleanup;
};
