// Load on the print service: wrk sends status queries to a fresh copy of
// vogServer for 10 seconds; prints the answer rate, the service's memory
// before and after, and whether it still answers.
//   build/bench/bench_serviceload            (64 connections, 10 s)
//   build/bench/bench_serviceload 128 20     (connections, seconds)
// Binds 127.0.0.1:20200: run it while no other print service runs.

#include "ProcessStat.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace {

QString ResidentKb(qint64 nPid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(nPid));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    return rss.match(QString::fromLatin1(status.readAll())).captured(1);
}

// User plus system CPU time of a process, in microseconds.
qint64 CpuMicros(qint64 nPid)
{
    ProcessStat stat;
    return ProcessStat::Read(nPid, stat) ? stat.nCpuTicks * 1000000 / sysconf(_SC_CLK_TCK) : -1;
}

// One request on its own connection; the answer's body.
QByteArray Ask(const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), 20200);
    if (!socket.waitForConnected(5000))
        return QByteArray();
    socket.write(request);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    answer += socket.readAll();
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

QByteArray GetLine(const QByteArray& json)
{
    return "GET /?p=" + QUrl::toPercentEncoding(QString::fromUtf8(json)) + "&callback=cb HTTP/1.1\r\n\r\n";
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int nConnections = argc > 1 ? QString(argv[1]).toInt() : 64;
    const int nSeconds = argc > 2 ? QString(argv[2]).toInt() : 10;

    QTemporaryDir home;
    QDir().mkpath(home.filePath("tmp"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("TMPDIR", home.filePath("tmp"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess service;
    service.setProcessEnvironment(environment);
    service.setStandardOutputFile(QProcess::nullDevice());
    service.setStandardErrorFile(QProcess::nullDevice());
    // A copy of the service in a folder of its own: no print client lies beside
    // it, so the task stored below fails at once and no client outlives the bench.
    const QString strServiceCopy = home.filePath("vogServer");
    if (!QFile::copy(QStringLiteral(VOG_SERVER_PROGRAM), strServiceCopy)) {
        std::fprintf(stderr, "cannot copy vogServer to %s\n", qPrintable(strServiceCopy));
        return 1;
    }
    service.start(strServiceCopy, QStringList());
    if (!service.waitForStarted(10000)) {
        std::fprintf(stderr, "vogServer did not start\n");
        return 1;
    }
    QElapsedTimer waited;
    waited.start();
    while (!Ask(GetLine(R"({"mode": 9999})")).contains("task_accept")) {
        if (waited.elapsed() > 20000 || service.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "vogServer does not answer on 127.0.0.1:20200\n");
            return 1;
        }
        QThread::msleep(100);
    }
    // A stored task to ask about: its client cannot start here, so it has failed.
    const QByteArray stored = Ask(GetLine(R"({"mode": 1, "async": true, "fileTypeName": "rsx"})"));
    const QString strTaskId = QRegularExpression("\"taskId\": \"([0-9a-f]{32})\"").match(stored).captured(1);
    const QByteArray query = QStringLiteral(R"({"mode": 99, "taskId": "%1"})").arg(strTaskId).toUtf8();
    const QString strUrl = "http://127.0.0.1:20200/?p=" + QUrl::toPercentEncoding(QString::fromUtf8(query))
                           + "&callback=cb";

    const QString strRssBefore = ResidentKb(service.processId());
    const qint64 nCpuBefore = CpuMicros(service.processId());
    QProcess wrk;
    wrk.setProcessChannelMode(QProcess::MergedChannels);
    // The service closes every connection after its answer.
    wrk.start("wrk", {"-t4", "-c" + QString::number(nConnections), "-d" + QString::number(nSeconds) + "s",
                      "-H", "Connection: close", strUrl});
    if (!wrk.waitForStarted(10000) || !wrk.waitForFinished((nSeconds + 60) * 1000)) {
        std::fprintf(stderr, "wrk did not run (Debian package wrk)\n");
        service.kill();
        return 1;
    }
    const QString strReport = QString::fromLocal8Bit(wrk.readAll());
    const QString strRssAfter = ResidentKb(service.processId());
    const qint64 nCpuUsed = CpuMicros(service.processId()) - nCpuBefore;
    const qint64 nAnswers = QRegularExpression("(\\d+) requests in").match(strReport).captured(1).toLongLong();
    const bool bAnswers = Ask(GetLine(query)).contains("print_exception");

    std::printf("%s\n", qPrintable(strReport));
    std::printf("status queries: %s answers/s (target 5000 on 8 cores)\n",
                qPrintable(QRegularExpression("Requests/sec:\\s+([0-9.]+)").match(strReport).captured(1)));
    // The rate depends on what else the machine runs; the CPU time per answer much less.
    if (nAnswers > 0 && nCpuBefore >= 0)
        std::printf("service CPU time: %.0f us per answer\n", double(nCpuUsed) / double(nAnswers));
    std::printf("service memory: %s kB before, %s kB after\n", qPrintable(strRssBefore), qPrintable(strRssAfter));
    std::printf("service still answers: %s\n", bAnswers ? "yes" : "NO");
    service.kill();
    service.waitForFinished(10000);
    return bAnswers ? 0 : 1;
}
