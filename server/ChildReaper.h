#pragma once
// Reaps the programs the service started (print clients, the task viewer)
// once they end, so an ended client never stays a zombie that would still
// count as a running process. No thread is made for it: a thread per child
// cannot be had at the user's task limit, and the service must live on
// there. Each child is watched from the event loop through a descriptor of
// its own (pidfd); where the kernel gives none (too many open, or no pidfd
// at all) a timer looks after the child instead. The event loop learns of
// each end through childEnded.

#include <QBasicTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <sys/types.h>

class QSocketNotifier;

class CChildReaper : public QObject
{
    Q_OBJECT
public:
    // How often the children without a descriptor are looked after.
    static const int kPollMs = 100;

    explicit CChildReaper(QObject* pParent = nullptr);
    ~CChildReaper() override;

    // Takes on a child of this process; it is reaped once it has ended.
    void Watch(pid_t pid);
    // The children taken on and not reaped yet.
    int Watched() const { return m_notifiers.size() + m_polled.size(); }
    bool IsWatched(pid_t pid) const { return m_notifiers.contains(pid) || m_polled.contains(pid); }

signals:
    // A watched child has ended and is reaped. Sent from the event loop of
    // the reaper's thread (the service's), never from a thread of its own,
    // so a receiver may look at the store or start the next child at once.
    void childEnded(qint64 nPid);

protected:
    void timerEvent(QTimerEvent* pEvent) override;

private:
    // Reaps the child when it has ended; true when it is done with.
    bool Reaped(pid_t pid);
    void ReapNotified(pid_t pid);

    QHash<pid_t, QSocketNotifier*> m_notifiers;   // children; each owns its pidfd
    QSet<pid_t> m_polled;
    QBasicTimer m_pollTimer;
};
