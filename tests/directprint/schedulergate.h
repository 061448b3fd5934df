#pragma once
// The print scheduler of CUPS_SERVER behind a stand-in socket of the test's
// own (tests/support/cups-gate.py), which passes every request through, or
// stalls or drops every request of one IPP operation: a scheduler that stops
// answering, or a link that breaks, where the client sends that request. The
// gate is stopped by its process id when it goes.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace PrintTest {

class SchedulerGate
{
public:
    SchedulerGate() = default;
    ~SchedulerGate();
    SchedulerGate(const SchedulerGate&) = delete;
    SchedulerGate& operator=(const SchedulerGate&) = delete;

    // Starts the gate and waits for its socket. strAction "stall" or "drop"
    // with strOperation ("create-job", "send-document"); an empty action
    // passes everything. False with why.
    bool Start(const QString& strAction, const QString& strOperation, QString& strError);
    // The gate's socket, for CUPS_SERVER.
    QString Socket() const;
    // What the gate told so far: a line for each request it met ("stall create-job").
    QString Told();

private:
    // In /tmp, not the test's TMPDIR: a socket's name holds at most 107 bytes,
    // and the test's folders lie as deep as its checkout.
    QTemporaryDir m_folder{QStringLiteral("/tmp/vog-gate-XXXXXX")};
    QProcess m_gate;
    QString m_strTold;
};

}  // namespace PrintTest
