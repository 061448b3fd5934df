/*
 * Brings up a private X display with a tray for a test program and takes it down again. Start runs
 * Xvfb, reads the display number from its standard output, and passes that number on through
 * DISPLAY to this process and to trayer. A failed Start leaves what already runs to Stop, which
 * the destructor calls too.
 */
#include "traydisplay.h"

#include <QProcessEnvironment>

namespace VogTest {

namespace {

const int kStartWaitMs = 30000;

// Returns at once for a process that never started or has already ended, so Stop may run twice.
// One that ignores the polite request for five seconds is killed.
void StopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(kStartWaitMs);
    }
}

}  // namespace

TrayDisplay::~TrayDisplay()
{
    Stop();
}

bool TrayDisplay::Start(QString& strError)
{
    // -displayfd: the server picks a free display and writes its number to us.
    m_xserver.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                             QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp")});
    QByteArray number;
    // The number may come in pieces, so only the newline ends it: "9" then "9\n" gives ":99"
    // below. Each piece gets a fresh wait.
    while (!number.contains('\n') && m_xserver.waitForReadyRead(kStartWaitMs))
        number += m_xserver.readAllStandardOutput();
    if (!number.contains('\n')) {
        strError = QStringLiteral("Xvfb did not start: ") + m_xserver.errorString() + QLatin1Char(' ')
                   + QString::fromLocal8Bit(m_xserver.readAllStandardError());
        return false;
    }
    const QByteArray display = ':' + number.trimmed();
    qputenv("DISPLAY", display);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    m_trayHost.setProcessEnvironment(environment);
    m_trayHost.start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                      QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                      QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--transparent"),
                      QStringLiteral("false"), QStringLiteral("--tint"), QStringLiteral("0xd0d0d0")});
    if (!m_trayHost.waitForStarted(kStartWaitMs)) {
        strError = QStringLiteral("trayer did not start: ") + m_trayHost.errorString();
        return false;
    }
    return true;
}

void TrayDisplay::Stop()
{
    // The tray host goes first because it is a client of the X server.
    StopProcess(m_trayHost);
    StopProcess(m_xserver);
}

}  // namespace VogTest
