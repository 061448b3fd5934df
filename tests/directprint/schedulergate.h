#pragma once
// The print scheduler of CUPS_SERVER behind a stand-in socket of the test's
// own (tests/support/cups-gate.py), which passes every request through, or
// stalls or drops every request of an IPP operation, or keeps its answer from
// the client: a scheduler that stops answering, or a link that breaks, where
// the client sends that request. The gate is stopped by its process id when
// it goes.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace PrintTest {

class SchedulerGate
{
public:
    SchedulerGate() = default;
    ~SchedulerGate();
    SchedulerGate(const SchedulerGate&) = delete;
    SchedulerGate& operator=(const SchedulerGate&) = delete;

    // Starts the gate and waits for its socket. rules: pairs of an action
    // ("stall", "drop", "garble", "lose-answer", "hold-answer") and the operation it
    // meets ("create-job", "send-document", "get-job-attributes",
    // "cancel-job"); none passes everything. strScheduler: the scheduler's
    // socket, CUPS_SERVER's when empty. False with why.
    bool Start(const QStringList& rules, QString& strError, const QString& strScheduler = QString());
    // The gate's socket, for CUPS_SERVER.
    QString Socket() const;
    // What the gate told so far, without waiting: a line for each request it
    // met ("stall create-job"), told before it acts on it.
    QString Told();

private:
    // In /tmp, not the test's TMPDIR: a socket's name holds at most 107 bytes,
    // and the test's folders lie as deep as its checkout.
    QTemporaryDir m_folder{QStringLiteral("/tmp/vog-gate-XXXXXX")};
    QProcess m_gate;
    QString m_strTold;
};

}  // namespace PrintTest
