/*
 * Runs headless Chromium on one page as a child process for a test. Open finds the program, gives
 * it short paths and returns once the process has started, not once the page has loaded, so a
 * caller must wait for the page's effect itself. Stop, also run by the destructor, ends the
 * process before the profile folder goes.
 */
#include "browser.h"

#include "measuredrun.h"

#include <QProcessEnvironment>
#include <QStandardPaths>

namespace VogTest {

int Browser::PageWaitMs()
{
    return SlowBuildMs(45000);
}

bool Browser::Open(const QString& strUrl, QString& strError)
{
    const QString strProgram = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (strProgram.isEmpty()) {
        strError = QStringLiteral("chromium is not installed (Debian package chromium)");
        return false;
    }
    // Short paths: the browser's singleton socket must fit a socket address,
    // and the test's own temporary folder lies deep in the build tree.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(strProgram, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                 QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
                                 QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                                 QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                                 QStringLiteral("--user-data-dir=") + m_profile.path(), strUrl});
    if (!m_process.waitForStarted(PageWaitMs())) {
        strError = QStringLiteral("chromium did not start: ") + m_process.errorString();
        return false;
    }
    return true;
}

void Browser::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGTERM first, so that Chromium can end its own helper processes; the kill is for one that
    // hangs. Both waits together last at most twenty seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

QString Browser::Output()
{
    // readAll empties the buffer, so a second call returns only what came since.
    return QString::fromLocal8Bit(m_process.readAll());
}

}  // namespace VogTest
