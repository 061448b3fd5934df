// What a page sends the print service, bounded: the Host a request names, the
// checks made on a request's head before its body is buffered, the budget of
// request bytes across all connections, and what the service logs of a
// request. The service runs as a real process on 127.0.0.1:20200.

#include "VogDB.h"
#include "servicetestutil.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

using namespace VogTest;

namespace {

const int kWaitMs = 30000;

const QString kBudgetRefusal = QStringLiteral("Request does not fit into the %1 MiB the service buffers for requests");
const QString kDeadlineRefusal = QStringLiteral("Request not complete within 10 s");

void WriteServiceSettings(const QByteArray& ini)
{
    QDir().mkpath(VogDB::DefaultFolder());
    QFile file(VogDB::DefaultFolder() + "/VogServer.ini");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(ini);
}

QProcessEnvironment ServiceEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#ifdef __SANITIZE_ADDRESS__
    // The address sanitizer keeps up to 256 MiB of freed blocks resident to
    // catch late uses; a small quarantine lets the resident memory show what
    // the service itself holds. Its full stack of every allocation would slow
    // the service so much that uploads meet their deadline before the budget.
    const QString strOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), strOptions + (strOptions.isEmpty() ? "" : ":")
                                                           + QStringLiteral("quarantine_size_mb=16:fast_unwind_on_malloc=1"));
#endif
    return environment;
}

// What the service logged once the text has appeared in it, or when the wait ran out.
QString OutputWith(ServiceProcess& service, const QString& strText)
{
    QElapsedTimer waited;
    waited.start();
    while (!service.Output().contains(strText) && waited.elapsed() < kWaitMs)
        QTest::qWait(10);
    return service.Output();
}

QString MessageOf(const QByteArray& answer)
{
    return JsonOf(BodyOf(answer)).value("msg").toString();
}

// Uploads sent at once, each announcing one byte more than it sends: the
// service can only refuse them, for its budget or at its deadline. Each
// socket is fed a chunk at a time, so this process holds little of it.
class Uploads
{
public:
    Uploads(int nCount, qint64 nBytes)
        : m_nBytes(nBytes)
        , m_answers(nCount)
        , m_sent(nCount, 0)
    {
        for (int i = 0; i < nCount; ++i) {
            auto pSocket = std::make_unique<QTcpSocket>();
            QTcpSocket* pRaw = pSocket.get();
            QObject::connect(pRaw, &QTcpSocket::readyRead, [this, pRaw, i] { m_answers[i] += pRaw->readAll(); });
            pSocket->connectToHost(QStringLiteral("127.0.0.1"), 20200);
            m_sockets.push_back(std::move(pSocket));
        }
    }

    // Sends until every upload has sent all its bytes, or was answered or
    // closed; false when that does not happen in time.
    bool SendAll()
    {
        const QByteArray head = "POST / HTTP/1.1\r\nHost: 127.0.0.1:20200\r\nContent-Length: "
                                + QByteArray::number(m_nBytes + 1) + "\r\n\r\n";
        const QByteArray chunk(1024 * 1024, 'x');
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 4 * kWaitMs) {
            bool bSending = false;
            for (size_t i = 0; i < m_sockets.size(); ++i) {
                QTcpSocket& socket = *m_sockets[i];
                if (socket.state() == QAbstractSocket::ConnectingState
                    || socket.state() == QAbstractSocket::HostLookupState) {
                    bSending = true;
                    continue;
                }
                if (socket.state() != QAbstractSocket::ConnectedState || !m_answers[i].isEmpty()
                    || m_sent[i] >= m_nBytes)
                    continue;
                bSending = true;
                if (m_sent[i] == 0)
                    socket.write(head);
                if (socket.bytesToWrite() < chunk.size()) {
                    const qint64 nNow = qMin<qint64>(chunk.size(), m_nBytes - m_sent[i]);
                    socket.write(chunk.constData(), nNow);
                    m_sent[i] += nNow;
                }
            }
            if (!bSending)
                return true;
            QTest::qWait(1);
        }
        return false;
    }

    // Waits until the service has closed every connection; the message of
    // each answer, empty where none came.
    QStringList Messages()
    {
        QElapsedTimer waited;
        waited.start();
        QStringList messages;
        for (size_t i = 0; i < m_sockets.size(); ++i) {
            while (m_sockets[i]->state() != QAbstractSocket::UnconnectedState && waited.elapsed() < kWaitMs)
                QTest::qWait(10);
            messages << MessageOf(m_answers[i]);
        }
        return messages;
    }

private:
    qint64 m_nBytes;
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    QVector<QByteArray> m_answers;
    QVector<qint64> m_sent;
};

}  // namespace

class TestServerInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void hostHeader_data();
    void hostHeader();
    void headRefusedBeforeBody_data();
    void headRefusedBeforeBody();
    void logShowsSizeAndMode();
    void budgetAcrossConnections();
    void budgetFromSettings();

private:
    QByteArray Ask(const QByteArray& request);
    std::unique_ptr<ServiceProcess> m_pService;
};

void TestServerInput::initTestCase()
{
    WriteServiceSettings("[Origins]\n"
                         "allowed=http://reports.example:8080\n"
                         "refused=http://refused.example\n");
    m_pService = std::make_unique<ServiceProcess>();
    QString strError;
    QVERIFY2(m_pService->Start(true, strError, ServiceEnvironment()), qPrintable(strError));
}

void TestServerInput::cleanupTestCase()
{
    m_pService.reset();
}

QByteArray TestServerInput::Ask(const QByteArray& request)
{
    QByteArray answer;
    QString strError;
    if (!Exchange(request, answer, strError))
        qWarning().noquote() << strError;
    return answer;
}

void TestServerInput::hostHeader_data()
{
    QTest::addColumn<QByteArray>("host");      // the Host line, empty: none
    QTest::addColumn<QByteArray>("headers");   // further header lines
    QTest::addColumn<QString>("msg");          // empty: accepted

    const QString strForeign = QStringLiteral("The host %1 is not the print service");
    QTest::newRow("address and port") << QByteArray("127.0.0.1:20200") << QByteArray() << QString();
    QTest::newRow("address alone") << QByteArray("127.0.0.1") << QByteArray() << QString();
    QTest::newRow("localhost and port") << QByteArray("localhost:20200") << QByteArray() << QString();
    QTest::newRow("localhost in capitals") << QByteArray("LocalHost") << QByteArray() << QString();
    QTest::newRow("IPv6 loopback and port") << QByteArray("[::1]:20200") << QByteArray() << QString();
    QTest::newRow("IPv6 loopback alone") << QByteArray("[::1]") << QByteArray() << QString();
    QTest::newRow("no Host, a local program") << QByteArray() << QByteArray() << QString();
    QTest::newRow("listed origin through its own host")
        << QByteArray("127.0.0.1:20200") << QByteArray("Origin: http://reports.example:8080\r\n") << QString();
    QTest::newRow("rebound name") << QByteArray("attacker.example:20200") << QByteArray()
                                  << strForeign.arg("attacker.example:20200");
    QTest::newRow("rebound name with a listed origin")
        << QByteArray("attacker.example:20200") << QByteArray("Origin: http://reports.example:8080\r\n")
        << strForeign.arg("attacker.example:20200");
    QTest::newRow("rebound name without fetch metadata")
        << QByteArray("attacker.example") << QByteArray("User-Agent: web view\r\n") << strForeign.arg("attacker.example");
    QTest::newRow("own address, other port")
        << QByteArray("127.0.0.1:8080") << QByteArray() << strForeign.arg("127.0.0.1:8080");
    QTest::newRow("name beginning with localhost")
        << QByteArray("localhost.attacker.example:20200") << QByteArray()
        << strForeign.arg("localhost.attacker.example:20200");
    QTest::newRow("other loopback address")
        << QByteArray("127.0.0.2:20200") << QByteArray() << strForeign.arg("127.0.0.2:20200");
}

void TestServerInput::hostHeader()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, headers);
    QFETCH(QString, msg);

    const QByteArray hostLine = host.isEmpty() ? QByteArray() : "Host: " + host + "\r\n";
    const QByteArray json = R"({"mode": 9999})";
    const QByteArray percent = QUrl::toPercentEncoding(QString::fromUtf8(json));
    const QByteArray get = "GET /?p=" + percent + " HTTP/1.1\r\n" + hostLine + headers + "\r\n";
    const QByteArray body = "p=" + QUrl::toPercentEncoding(QString::fromLatin1(percent));
    const QByteArray post = "POST / HTTP/1.1\r\n" + hostLine + headers + "Content-Length: "
                            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    for (const QByteArray& request : {get, post}) {
        const QJsonObject obj = JsonOf(BodyOf(Ask(request)));
        QCOMPARE(obj.value("code").toString(), msg.isEmpty() ? QString("task_accept") : QString("param_invalid"));
        if (!msg.isEmpty())
            QCOMPARE(obj.value("msg").toString(), msg);
    }
    if (!msg.isEmpty())
        QVERIFY(OutputWith(*m_pService, msg).contains(msg));
}

void TestServerInput::headRefusedBeforeBody_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QString>("msg");

    QTest::newRow("foreign host") << QByteArray("Host: attacker.example:20200\r\n")
                                  << "The host attacker.example:20200 is not the print service";
    QTest::newRow("refused origin") << QByteArray("Host: 127.0.0.1:20200\r\nOrigin: http://refused.example\r\n")
                                    << "The web page origin http://refused.example may not use the print service";
    QTest::newRow("unknown origin, nobody to ask")
        << QByteArray("Host: localhost:20200\r\nOrigin: http://unknown.example\r\n")
        << "The web page origin http://unknown.example may not use the print service";
    QTest::newRow("browser naming no origin") << QByteArray("Sec-Fetch-Site: cross-site\r\n")
                                              << "A web page that names no origin may not use the print service";
}

void TestServerInput::headRefusedBeforeBody()
{
    QFETCH(QByteArray, headers);
    QFETCH(QString, msg);

    // The head announces 60 MiB and no byte of it is sent: the answer comes on
    // the head alone, not at the deadline for the missing body.
    const QByteArray head = "POST / HTTP/1.1\r\n" + headers + "Content-Length: 62914560\r\n\r\n";
    QCOMPARE(MessageOf(Ask(head)), msg);
}

void TestServerInput::logShowsSizeAndMode()
{
    const QByteArray json = R"({"mode": 99, "taskId": "t1", "title": "NotForTheLog"})";
    const QByteArray request = PostRequest(json);
    QCOMPARE(JsonOf(BodyOf(Ask(request))).value("code").toString(), QString("waitting"));
    const QString strOutput = OutputWith(*m_pService, "Request mode: 99\n");
    QVERIFY2(strOutput.contains(QStringLiteral("Request Data: POST / %1 bytes").arg(request.size())),
             qPrintable(strOutput));
    QVERIFY(strOutput.contains("Request mode: 99\n"));
    QVERIFY(!strOutput.contains("NotForTheLog"));
    QVERIFY(!strOutput.contains("%2522title"));
}

void TestServerInput::budgetAcrossConnections()
{
    // 32 pages upload 60 MiB each at once, against the default budget of 128 MiB.
    const qint64 nPeakBefore = PeakResidentBytes(m_pService->Pid());
    QVERIFY(nPeakBefore > 0);
    Uploads uploads(32, 60LL << 20);
    QVERIFY2(uploads.SendAll(), "the uploads did not end");

    // Still answering, with whatever the uploads left of the budget.
    QCOMPARE(JsonOf(BodyOf(Ask(GetRequest(R"({"mode": 99, "taskId": "x"})")))).value("code").toString(),
             QString("waitting"));

    const QStringList messages = uploads.Messages();
    const qint64 nPeak = PeakResidentBytes(m_pService->Pid());
    qInfo("peak resident memory of the service: %lld MiB before the uploads, %lld MiB after them",
          nPeakBefore >> 20, nPeak >> 20);
    QVERIFY2(nPeak < (300LL << 20), qPrintable(QString::number(nPeak >> 20) + " MiB"));
    // Every upload is refused: on the budget once the service holds 128 MiB,
    // or at its deadline when a busy machine slowed the service down before
    // that (budgetFromSettings refuses on the budget whatever the speed). A
    // refused page may miss its answer, reset while it was still sending; the
    // service's log has every refusal.
    const int nRefused = m_pService->Output().count("Request refused: " + kBudgetRefusal.arg(128));
    qInfo("%d uploads refused on the budget, %d at the deadline, %d answers lost", nRefused,
          int(messages.count(kDeadlineRefusal)), int(messages.count(QString())));
    for (const QString& strMessage : messages) {
        QVERIFY2(strMessage.isEmpty() || strMessage == kBudgetRefusal.arg(128) || strMessage == kDeadlineRefusal,
                 qPrintable(strMessage));
    }
}

void TestServerInput::budgetFromSettings()
{
    m_pService.reset();
    WriteServiceSettings("[Limits]\nrequestBufferMiB=1\n");
    m_pService = std::make_unique<ServiceProcess>();
    QString strError;
    QVERIFY2(m_pService->Start(true, strError, ServiceEnvironment()), qPrintable(strError));

    // One request over the whole budget is refused like any oversized one.
    const QByteArray big = "POST / HTTP/1.1\r\nContent-Length: 1100000\r\n\r\np=%257B%2522" + QByteArray(1100000 - 12, 'x');
    QCOMPARE(MessageOf(Ask(big)), QString("Request larger than 1 MiB"));

    // Two uploads of 800 KiB cannot both be held: exactly one is refused on
    // the budget; the other is refused at its deadline for its missing byte.
    Uploads uploads(2, 800 * 1024);
    QVERIFY2(uploads.SendAll(), "the uploads did not end");
    QStringList messages = uploads.Messages();
    messages.sort();
    QCOMPARE(messages, QStringList({kBudgetRefusal.arg(1), kDeadlineRefusal}));

    // The budget is free again once both are answered.
    QCOMPARE(JsonOf(BodyOf(Ask(GetRequest(R"({"mode": 9999})")))).value("code").toString(),
             QString("task_accept"));
}

QTEST_GUILESS_MAIN(TestServerInput)
#include "tst_serverinput.moc"
