#include "schedulergate.h"

#include "measuredrun.h"

#include <QDeadlineTimer>
#include <QFileInfo>

namespace PrintTest {

SchedulerGate::~SchedulerGate()
{
    if (m_gate.state() == QProcess::NotRunning)
        return;
    m_gate.kill();
    m_gate.waitForFinished(VogTest::HungProgramMs());
}

bool SchedulerGate::Start(const QStringList& rules, QString& strError, const QString& strSchedulerSocket)
{
    const QString strScheduler =
        strSchedulerSocket.isEmpty() ? qEnvironmentVariable("CUPS_SERVER") : strSchedulerSocket;
    if (!m_folder.isValid() || !strScheduler.startsWith(QLatin1Char('/'))) {
        strError = QStringLiteral("no gate: a folder of its own (%1) and the scheduler's socket (%2) are needed")
                       .arg(m_folder.errorString(), strScheduler);
        return false;
    }
    const QStringList arguments = QStringList{QStringLiteral(VOG_CUPS_GATE_SCRIPT), Socket(), strScheduler} + rules;
    m_gate.setProcessChannelMode(QProcess::MergedChannels);
    m_gate.start(QStringLiteral("python3"), arguments);
    const QDeadlineTimer deadline(VogTest::SlowBuildMs(30000));
    while (!QFileInfo(Socket()).exists() && m_gate.state() != QProcess::NotRunning && !deadline.hasExpired())
        m_gate.waitForReadyRead(50);
    if (QFileInfo(Socket()).exists())
        return true;
    strError = QStringLiteral("the gate %1 did not open its socket: %2").arg(arguments.join(QLatin1Char(' ')), Told());
    return false;
}

QString SchedulerGate::Socket() const
{
    return m_folder.filePath(QStringLiteral("gate.sock"));
}

QString SchedulerGate::Told()
{
    // What an event loop has read already, then what waits in the pipe: the
    // gate tells each request as it meets it, before it acts on it, so its
    // line is there by the time anything of its action shows.
    m_strTold += QString::fromUtf8(m_gate.readAll());
    while (m_gate.waitForReadyRead(0))
        m_strTold += QString::fromUtf8(m_gate.readAll());
    return m_strTold;
}

}  // namespace PrintTest
