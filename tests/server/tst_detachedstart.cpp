// Starting the print client and the viewer as programs that outlive the
// service: arguments, session, reaping, and no listening socket kept by a
// start that failed.

#include "DetachedStart.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const int kWaitMs = 20000;

bool ProcessExists(qint64 nPid)
{
    return QFile::exists(QStringLiteral("/proc/%1").arg(nPid));
}

}  // namespace

class TestDetachedStart : public QObject
{
    Q_OBJECT
private slots:
    void argumentsReachTheProgram();
    void endedProgramIsReaped();
    void missingProgramIsRefused_data();
    void missingProgramIsRefused();
    void failedStartKeepsNoListeningSocket();
};

void TestDetachedStart::argumentsReachTheProgram()
{
    QTemporaryDir dir;
    const QString strOut = dir.filePath("args.txt");
    qint64 nPid = 0;
    QString strError;
    QVERIFY2(StartDetachedProgram("/bin/sh", {"-c", "printf '%s|' \"$@\" > \"$0\"", strOut, "a b", "任务"}, &nPid,
                                  strError),
             qPrintable(strError));
    QVERIFY(nPid > 0);
    QTRY_COMPARE_WITH_TIMEOUT(ProcessExists(nPid), false, kWaitMs);
    QFile out(strOut);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(out.readAll()), QString("a b|任务|"));
}

// A session of its own (a terminal's Ctrl+C to the service does not reach it),
// and once it ends no zombie is left that would still look like a running client.
void TestDetachedStart::endedProgramIsReaped()
{
    QTemporaryDir dir;
    const QString strGate = dir.filePath("gate");
    qint64 nPid = 0;
    QString strError;
    // Bounded, so a failed check cannot leave it running.
    const QString strWait = "i=0; while [ ! -e \"$0\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done";
    QVERIFY2(StartDetachedProgram("/bin/sh", {"-c", strWait, strGate}, &nPid, strError), qPrintable(strError));
    const pid_t session = getsid(pid_t(nPid));
    QVERIFY2(session > 0 && session != getsid(0), "the program shares the service's session");
    QFile gate(strGate);
    QVERIFY(gate.open(QIODevice::WriteOnly));
    gate.close();
    QTRY_VERIFY2_WITH_TIMEOUT(!ProcessExists(nPid), "the ended program was not reaped", kWaitMs);
}

void TestDetachedStart::missingProgramIsRefused_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("reason");   // the errno, named in the process's locale
    QTest::newRow("missing") << QDir::temp().filePath("no-such-dir/vogTaskViewer") << ENOENT;
    QTest::newRow("not executable") << QStringLiteral(__FILE__) << EACCES;
}

void TestDetachedStart::missingProgramIsRefused()
{
    QFETCH(QString, program);
    QFETCH(int, reason);
    qint64 nPid = -1;
    QString strError;
    QVERIFY(!StartDetachedProgram(program, {"x"}, &nPid, strError));
    QCOMPARE(nPid, qint64(-1));
    QVERIFY2(strError.startsWith("cannot start " + program) && strError.contains(QString::fromLocal8Bit(std::strerror(reason))),
             qPrintable(strError));
}

// A start whose exec fails must not leave a process behind that still holds
// the service's listening socket: a service started right after this one
// ended would find its port taken. The port is listened on again at once
// after each failed start; any leftover holder makes that fail.
void TestDetachedStart::failedStartKeepsNoListeningSocket()
{
    const QString strMissing = QDir::temp().filePath("no-such-dir/vogTaskViewer");
    QTcpServer server;
    QVERIFY2(server.listen(QHostAddress::LocalHost), qPrintable(server.errorString()));
    const quint16 nPort = server.serverPort();
    for (int nTry = 0; nTry < 300; ++nTry) {
        QString strError;
        QVERIFY(!StartDetachedProgram(strMissing, {}, nullptr, strError));
        server.close();
        QVERIFY2(server.listen(QHostAddress::LocalHost, nPort),
                 qPrintable(QString("try %1: %2").arg(nTry).arg(server.errorString())));
    }
}

QTEST_GUILESS_MAIN(TestDetachedStart)
#include "tst_detachedstart.moc"
