// What a page sends the print service, bounded: the Host a request names, the
// checks made on a request's head before its body is buffered, a head and a
// body that arrive in pieces, a second request sent behind the first, the
// budget of request bytes across all connections and its reserve for small
// requests, and what the service logs of a request. The service runs as a
// real process on 127.0.0.1:20200.

#include "VogDB.h"
#include "measuredrun.h"
#include "servicetestutil.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

using namespace VogTest;

namespace {

const int kWaitMs = 30000;
// The deadline of a request's arrival, set short where a test waits for it:
// still many times the gaps a test leaves between the pieces of a request.
const QByteArray kShortDeadline = "requestDeadlineMs=4000\n";

// Between two pieces of one request, once the service has read the first:
// ten times the pause after which the service once took a request as whole.
const int kPieceGapMs = 200;

const QString kBudgetRefusal = QStringLiteral("Request does not fit into the %1 MiB the service buffers for requests");
const QString kDeadlineRefusal = QStringLiteral("Request not complete within 4 s");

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

// Connections to the service, opened at once, each gathering its answer.
class Clients
{
public:
    explicit Clients(int nCount)
        : m_answers(nCount)
    {
        for (int i = 0; i < nCount; ++i) {
            auto pSocket = std::make_unique<QTcpSocket>();
            QTcpSocket* pRaw = pSocket.get();
            QObject::connect(pRaw, &QTcpSocket::readyRead, [this, pRaw, i] { m_answers[i] += pRaw->readAll(); });
            pSocket->connectToHost(QStringLiteral("127.0.0.1"), 20200);
            m_sockets.push_back(std::move(pSocket));
        }
    }

    int Count() const { return int(m_sockets.size()); }
    QTcpSocket& Socket(int i) { return *m_sockets[i]; }
    bool Answered(int i) const { return !m_answers[i].isEmpty(); }

    bool Connecting(int i) const
    {
        const QAbstractSocket::SocketState state = m_sockets[i]->state();
        return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
    }

    // Whether the service may still read from the connection: open, unanswered.
    bool Waiting(int i) const
    {
        return m_sockets[i]->state() == QAbstractSocket::ConnectedState && !Answered(i);
    }

    int CountWaiting() const
    {
        int nWaiting = 0;
        for (int i = 0; i < Count(); ++i)
            nWaiting += Waiting(i) ? 1 : 0;
        return nWaiting;
    }

    // Whether everything written has left this process, on every connection
    // the service has not answered.
    bool Written() const
    {
        for (int i = 0; i < Count(); ++i) {
            if (Connecting(i) || (Waiting(i) && m_sockets[i]->bytesToWrite() > 0))
                return false;
        }
        return true;
    }

    // Waits until the service has closed every connection; the message of
    // each answer, empty where none came.
    QStringList Messages()
    {
        QElapsedTimer waited;
        waited.start();
        QStringList messages;
        for (int i = 0; i < Count(); ++i) {
            while (m_sockets[i]->state() != QAbstractSocket::UnconnectedState && waited.elapsed() < kWaitMs)
                QTest::qWait(10);
            messages << MessageOf(m_answers[i]);
        }
        return messages;
    }

private:
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    QVector<QByteArray> m_answers;
};

// Uploads sent at once, each announcing one byte more than it sends: the
// service can only refuse them, for its budget or at its deadline. Each
// socket is fed a chunk at a time, so this process holds little of it.
class Uploads : public Clients
{
public:
    Uploads(int nCount, qint64 nBytes)
        : Clients(nCount)
        , m_nBytes(nBytes)
        , m_sent(nCount, 0)
    {
    }

    static QByteArray Head(qint64 nBytes)
    {
        return "POST / HTTP/1.1\r\nHost: 127.0.0.1:20200\r\nContent-Length: " + QByteArray::number(nBytes + 1)
               + "\r\n\r\n";
    }

    // Sends until every upload has sent all its bytes, or was answered or
    // closed; false when that does not happen in time.
    bool SendAll()
    {
        const QByteArray chunk(1024 * 1024, 'x');
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 4 * kWaitMs) {
            bool bSending = false;
            for (int i = 0; i < Count(); ++i) {
                if (Connecting(i)) {
                    bSending = true;
                    continue;
                }
                if (!Waiting(i) || m_sent[i] >= m_nBytes)
                    continue;
                bSending = true;
                QTcpSocket& socket = Socket(i);
                if (m_sent[i] == 0)
                    socket.write(Head(m_nBytes));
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

private:
    qint64 m_nBytes;
    QVector<qint64> m_sent;
};

// Small requests that announce twice the bytes they send, then stop: each
// sends its head and the start of its body as soon as it is connected.
class StalledRequests : public Clients
{
public:
    StalledRequests(int nCount, int nBytes)
        : Clients(nCount)
    {
        const QByteArray head = "POST / HTTP/1.1\r\nHost: 127.0.0.1:20200\r\nContent-Length: "
                                + QByteArray::number(2 * nBytes) + "\r\n\r\n";
        const QByteArray request = head + QByteArray(nBytes - head.size(), 'x');
        for (int i = 0; i < nCount; ++i) {
            QTcpSocket* pSocket = &Socket(i);
            QObject::connect(pSocket, &QTcpSocket::connected, [pSocket, request] { pSocket->write(request); });
        }
    }
};

// Waits until the service has read everything the clients sent; false when
// the wait runs out.
bool WaitUntilServiceRead(const Clients& clients)
{
    QElapsedTimer waited;
    waited.start();
    while (!clients.Written() || UnreadByService() != 0) {
        if (waited.elapsed() >= kWaitMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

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
    void requestInPieces_data();
    void requestInPieces();
    void pipelinedRequest_data();
    void pipelinedRequest();
    void logShowsSizeAndMode();
    void budgetAcrossConnections();
    void budgetFromSettings();
    void chunkedBodyWithGaps();
    void reserveWhileRequestsStall();

private:
    void RestartService(const QByteArray& ini);
    QByteArray Ask(const QByteArray& request);
    // Asks again while the answer is a refusal on the budget and bAgain()
    // holds, within the wait; the last answer.
    QByteArray AskWhileRefused(const QByteArray& request, const QString& strRefusal,
                               const std::function<bool()>& bAgain);
    std::unique_ptr<ServiceProcess> m_pService;
};

void TestServerInput::initTestCase()
{
    WriteServiceSettings("[Origins]\n"
                         "allowed=http://reports.example:8080\n"
                         "refused=http://refused.example\n"
                         "[Limits]\n" + kShortDeadline);
    m_pService = std::make_unique<ServiceProcess>();
    QString strError;
    QVERIFY2(m_pService->Start(true, strError, ServiceEnvironment()), qPrintable(strError));
}

void TestServerInput::cleanupTestCase()
{
    m_pService.reset();
}

void TestServerInput::RestartService(const QByteArray& ini)
{
    m_pService.reset();
    WriteServiceSettings(ini);
    m_pService = std::make_unique<ServiceProcess>();
    QString strError;
    QVERIFY2(m_pService->Start(true, strError, ServiceEnvironment()), qPrintable(strError));
}

QByteArray TestServerInput::Ask(const QByteArray& request)
{
    QByteArray answer;
    QString strError;
    if (!Exchange(request, answer, strError))
        qWarning().noquote() << strError;
    return answer;
}

QByteArray TestServerInput::AskWhileRefused(const QByteArray& request, const QString& strRefusal,
                                            const std::function<bool()>& bAgain)
{
    QElapsedTimer waited;
    waited.start();
    QByteArray answer = Ask(request);
    while (MessageOf(answer) == strRefusal && bAgain() && waited.elapsed() < kWaitMs) {
        QTest::qWait(20);
        answer = Ask(request);
    }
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

void TestServerInput::requestInPieces_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<QString>("msg");

    const QByteArray get = "GET /?p=" + QUrl::toPercentEncoding(R"({"mode": 9999})") + " HTTP/1.1\r\n";
    const QByteArray post = PostRequest(R"({"mode": 9999})");
    const int nBodyHalf = post.size() - (post.size() - post.indexOf("\r\n\r\n") - 4) / 2;
    QTest::newRow("Host line later") << get << QByteArray("Host: attacker.example:20200\r\n\r\n")
                                     << "The host attacker.example:20200 is not the print service";
    QTest::newRow("Origin line later")
        << get + "Host: 127.0.0.1:20200\r\n" << QByteArray("Origin: http://refused.example\r\n\r\n")
        << "The web page origin http://refused.example may not use the print service";
    QTest::newRow("empty line later") << get + "Host: 127.0.0.1:20200\r\n" << QByteArray("\r\n")
                                      << "The test connection was successful.";
    QTest::newRow("body in halves") << post.left(nBodyHalf) << post.mid(nBodyHalf)
                                    << "The test connection was successful.";
}

// The pieces come far more than the service's pause apart: a request is
// whole at the end of its head and body, not at a gap.
void TestServerInput::requestInPieces()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, rest);
    QString strError;
    const std::unique_ptr<QTcpSocket> pSocket = SendRequest(first, strError);
    QVERIFY2(pSocket, qPrintable(strError));
    QElapsedTimer waited;
    waited.start();
    while (UnreadByService() != 0 && waited.elapsed() < kWaitMs)
        QTest::qWait(10);
    QVERIFY2(!pSocket->waitForReadyRead(kPieceGapMs),
             qPrintable("answered on the first piece: " + pSocket->readAll()));
    pSocket->write(rest);
    QByteArray answer;
    QVERIFY2(ReadAnswer(*pSocket, answer, strError), qPrintable(strError));
    QTEST(MessageOf(answer), "msg");
}

void TestServerInput::pipelinedRequest_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("code");

    QTest::newRow("post form, then a status query")
        << PostRequest(R"({"mode": 9999})") << GetRequest(R"({"mode": 99, "taskId": "x"})") << "task_accept";
    QTest::newRow("get form, then a preflight")
        << GetRequest(R"({"mode": 9999})") << QByteArray("OPTIONS / HTTP/1.1\r\nHost: 127.0.0.1:20200\r\n\r\n")
        << "task_accept";
    QTest::newRow("status query, then a connection test")
        << PostRequest(R"({"mode": 99, "taskId": "x"})") << PostRequest(R"({"mode": 9999})") << "waitting";
}

// A second request written behind the first in one piece takes no part in
// the first, which is answered alone; the connection carries one request.
void TestServerInput::pipelinedRequest()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QString, code);
    const QByteArray answer = Ask(first + second);
    QCOMPARE(answer.count("HTTP/1.1 200 OK"), 1);
    QCOMPARE(JsonOf(BodyOf(answer)).value("code").toString(), code);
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
    RestartService("[Limits]\nrequestBufferMiB=1\n" + kShortDeadline);
    if (QTest::currentTestFailed())
        return;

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

// A body sent in chunks has no length to wait for: it ends at a pause, which
// each write begins anew. Writes a fraction of a pause apart, lasting longer
// than a pause in all, make one body; a pause counted from the first write
// would end it before the last, which holds the request. The pause is set long
// beside the gaps, so a loaded machine that stretches a gap cannot end the
// body early either.
void TestServerInput::chunkedBodyWithGaps()
{
    const int nPauseMs = 2000;
    RestartService("[Limits]\nbodyPauseMs=" + QByteArray::number(nPauseMs) + "\n");
    if (QTest::currentTestFailed())
        return;
    const QByteArray form = BodyOf(PostRequest(R"({"mode": 9999})"));
    const auto chunk = [](const QByteArray& data) {
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    };
    QByteArrayList writes{"POST / HTTP/1.1\r\nHost: 127.0.0.1:20200\r\nTransfer-Encoding: chunked\r\n\r\n"};
    const int nGapMs = nPauseMs / 10;
    const int nWrites = 14;   // 2.6 s from the first to the last
    while (writes.size() < nWrites - 1)
        writes << chunk("x=" + QByteArray::number(writes.size()) + "&");
    writes << chunk(form) + "0\r\n\r\n";

    QString strError;
    const std::unique_ptr<QTcpSocket> pSocket = SendRequest(writes.first(), strError);
    QVERIFY2(pSocket, qPrintable(strError));
    pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    for (int i = 1; i < writes.size(); ++i) {
        QVERIFY2(!pSocket->waitForReadyRead(nGapMs),
                 qPrintable(QStringLiteral("answered before write %1 of %2: ").arg(i + 1).arg(writes.size())
                            + MessageOf(pSocket->readAll())));
        pSocket->write(writes[i]);
        QVERIFY(pSocket->waitForBytesWritten(kWaitMs));
    }
    QByteArray answer;
    QVERIFY2(ReadAnswer(*pSocket, answer, strError), qPrintable(strError));
    QCOMPARE(MessageOf(answer), QString("The test connection was successful."));
    const QString strRead = QStringLiteral("Request Data: POST / %1 bytes").arg(writes.join().size());
    QVERIFY2(OutputWith(*m_pService, strRead).contains(strRead), qPrintable(m_pService->Output()));
}

void TestServerInput::reserveWhileRequestsStall()
{
    RestartService("[Limits]\nrequestBufferMiB=8\n");
    if (QTest::currentTestFailed())
        return;
    const QByteArray statusQuery = GetRequest(R"({"mode": 99, "taskId": "x"})");
    const QByteArray connectionTest = GetRequest(R"({"mode": 9999})");
    const QByteArray statusAnswer = BodyOf(Ask(statusQuery));
    const QByteArray connectionAnswer = BodyOf(Ask(connectionTest));
    QCOMPARE(JsonOf(statusAnswer).value("code").toString(), QString("waitting"));
    QCOMPARE(JsonOf(connectionAnswer).value("code").toString(), QString("task_accept"));

    // Three uploads and sixteen stalled requests of 4 KiB fill the large part
    // of the budget, all but the eighth kept for small requests; the rest of
    // the division by three, at most two bytes, takes no request. The other
    // stalled requests fill the reserve, to its last byte while they hold it.
    const qint64 nBudget = 8LL << 20;
    const qint64 nLargePart = nBudget - nBudget / 8;
    const int nStalledBytes = 4096;
    const qint64 nUploadBytes = (nLargePart - 16 * nStalledBytes) / 3;
    const qint64 nUploadBody = nUploadBytes - Uploads::Head(nUploadBytes).size();
    QCOMPARE(Uploads::Head(nUploadBody).size() + nUploadBody, nUploadBytes);
    auto pUploads = std::make_unique<Uploads>(3, nUploadBody);
    QVERIFY2(pUploads->SendAll(), "the uploads were not sent");
    QVERIFY2(WaitUntilServiceRead(*pUploads), "the service did not read the uploads");
    QCOMPARE(pUploads->CountWaiting(), 3);
    // Started once the service has read them all: every stalled request's
    // half second has begun by then, however long sending them took.
    auto pStalled = std::make_unique<StalledRequests>(300, nStalledBytes);
    QVERIFY2(WaitUntilServiceRead(*pStalled), "the service did not read the stalled requests");

    // A refusal on the budget is asked again, but only while the uploads
    // wait for their last byte: stalled requests that kept the reserve would
    // keep it until their own deadline, which comes after the uploads'. What
    // the service does first tells it, not a clock.
    const QString strRefusal = kBudgetRefusal.arg(8);
    const auto uploadsWait = [&pUploads] { return pUploads->CountWaiting() == 3; };
    const QVector<QPair<QByteArray, QByteArray>> queries{{statusQuery, statusAnswer},
                                                         {connectionTest, connectionAnswer}};
    for (const auto& query : queries) {
        const QByteArray answer = AskWhileRefused(query.first, strRefusal, uploadsWait);
        QTest::qWait(20);   // an answer to an upload shows at a later turn of the event loop
        QVERIFY2(uploadsWait(), qPrintable("answered only once the uploads met their deadline: " + BodyOf(answer)));
        QCOMPARE(BodyOf(answer), query.second);
    }
    // The stalled requests that kept to the reserve were refused when they
    // left it, which gave its bytes back; those that moved to the large part
    // wait for their deadline.
    QElapsedTimer waited;
    waited.start();
    while (pStalled->CountWaiting() > 16 && waited.elapsed() < kWaitMs)
        QTest::qWait(10);
    QCOMPARE(pStalled->CountWaiting(), 16);
    QVERIFY2(uploadsWait(), "the stalled requests gave the reserve back only after the uploads met their deadline");

    // Everything the closed connections held is given back, from the reserve
    // and from the large part: a request the size of the large part fits once
    // the service has seen them go, and one a byte larger does not.
    pUploads.reset();
    pStalled.reset();
    const QByteArray whole = ConnectionTestOfSize(nLargePart);
    QCOMPARE(whole.size(), nLargePart);
    QCOMPARE(BodyOf(AskWhileRefused(whole, strRefusal, [] { return true; })), connectionAnswer);
    const QByteArray over = ConnectionTestOfSize(nLargePart + 1);
    QCOMPARE(over.size(), nLargePart + 1);
    QCOMPARE(MessageOf(Ask(over)), strRefusal);
}

QTEST_GUILESS_MAIN(TestServerInput)
#include "tst_serverinput.moc"
