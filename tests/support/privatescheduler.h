#pragma once
// A CUPS scheduler of the test's own, for a case the shared one of
// run-cups.sh cannot show (no printer at all, a default that refuses jobs):
// started through tests/support/cups-queue.sh in a folder under /tmp, and
// stopped by its recorded process id when it goes.

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace VogTest {

class PrivateScheduler
{
public:
    // The queues of "cups-queue.sh start", or none at all ("start-empty").
    enum class Queues { TestQueues, None };

    PrivateScheduler() = default;
    ~PrivateScheduler();
    PrivateScheduler(const PrivateScheduler&) = delete;
    PrivateScheduler& operator=(const PrivateScheduler&) = delete;

    // What the scheduler forgets: nothing, or every job as soon as it ends (PreserveJobHistory No).
    enum class Jobs { Kept, Forgotten };

    // False with what cups-queue.sh said. nMaxRequestBytes, when above 0, is
    // the largest request the scheduler takes (MaxRequestSize).
    bool Start(Queues queues, QString& strError, qint64 nMaxRequestBytes = 0, Jobs jobs = Jobs::Kept);
    // Its socket, for CUPS_SERVER; empty before Start.
    QString Server() const;

private:
    std::unique_ptr<QTemporaryDir> m_pFolder;
};

}  // namespace VogTest
