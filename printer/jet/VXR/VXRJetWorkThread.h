#pragma once
// The engine's one worker thread: it runs an event loop that takes the
// engine's runs one after another, and on its way out destroys what was made
// on it (the database connection must die on the thread that made it).

#include <QThread>

#include <functional>

class CVXRJetWorkThread : public QThread
{
public:
    // fnCleanup runs on the thread after its event loop has ended.
    explicit CVXRJetWorkThread(std::function<void()> fnCleanup) : m_fnCleanup(std::move(fnCleanup)) {}

protected:
    void run() override
    {
        exec();
        if (m_fnCleanup)
            m_fnCleanup();
    }

private:
    std::function<void()> m_fnCleanup;
};
