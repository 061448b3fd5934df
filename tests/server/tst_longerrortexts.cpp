// The print service reads task rows whose error texts are 1 MiB long, of the
// shape that once kept the masking busy for minutes, and answers its
// connection test all the while: reading a row masks nothing again, so
// nothing on the service's one thread masks a text that long. How soon it
// answers is bench_serviceanswers's to tell.
//
// The rows belong to running tasks of stand-in clients, so that every batch
// request and every status query reads them.

#include "maskingtexts.h"
#include "servicetestutil.h"

#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace VogTest;

namespace {

const int kTasks = 2;
const int kTextLength = 1 << 20;
// Rounds of reading; few enough that the service's log, which nobody reads
// meanwhile, fits in its pipe.
const int kRounds = 10;
// The wait for an answer that never comes, far beyond what the test allows.
const int kAnswerWaitMs = 30000;

QByteArray Json(const QString& strJson)
{
    return GetRequest(strJson.toUtf8());
}

// An error text as a client from before the masking could have stored it:
// a secret, then many word starts in one run of user info before "@" and a
// long host name.
QString LongErrorText()
{
    return MaskingTexts::Shape(QStringLiteral("加载模板文件失败 authId=S1secret "), QStringLiteral("a,"), QStringLiteral("@"),
                               QStringLiteral("h"))
        .Made(kTextLength);
}

}  // namespace

class TestLongErrorTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void connectionTestAnsweredWhileRowsAreRead();

private:
    ServiceProcess m_service;
    QStringList m_taskIds;
};

void TestLongErrorTexts::initTestCase()
{
    QString strError;
    QVERIFY2(m_service.Start(true, strError), qPrintable(strError));
    const QString strText = LongErrorText();
    for (int i = 0; i < kTasks; ++i) {
        QString strTaskId;
        QVERIFY2(StartHoldingTask(CRequestInfo::Running, strTaskId) > 0, "a stand-in client did not start running");
        QVERIFY2(StoreRawErrorDesc(strTaskId, strText, strError), qPrintable(strError));
        m_taskIds << strTaskId;
    }
}

void TestLongErrorTexts::cleanupTestCase()
{
    m_service.Stop();
    EndRunningClients();
}

// Round after round, a batch request (which reads every running task of the
// service) and a status query of each task wait at the service; the
// connection test sent behind them is answered, and so is each of them.
void TestLongErrorTexts::connectionTestAnsweredWhileRowsAreRead()
{
    QString strError;
    for (int nRound = 0; nRound < kRounds; ++nRound) {
        std::vector<std::unique_ptr<QTcpSocket>> readers;
        readers.push_back(SendRequest(Json(QStringLiteral(R"({"mode": 100})")), strError));
        for (const QString& strTaskId : qAsConst(m_taskIds))
            readers.push_back(SendRequest(Json(QStringLiteral(R"({"mode": 99, "taskId": "%1"})").arg(strTaskId)),
                                          strError));
        QVERIFY2(std::all_of(readers.begin(), readers.end(), [](const auto& pSocket) { return pSocket != nullptr; }),
                 qPrintable(strError));

        const std::unique_ptr<QTcpSocket> pTest = SendRequest(Json(QStringLiteral(R"({"mode": 9999})")), strError);
        QVERIFY2(pTest, qPrintable(strError));
        QByteArray answer;
        QVERIFY2(ReadAnswer(*pTest, answer, strError, kAnswerWaitMs), qPrintable(strError));
        QCOMPARE(JsonOf(BodyOf(answer)).value("code").toString(), QString("task_accept"));

        QVERIFY2(ReadAnswer(*readers.front(), answer, strError, kAnswerWaitMs), qPrintable(strError));
        QCOMPARE(JsonOf(BodyOf(answer)).value("content").toObject().value("systemBusy").toBool(), true);
        for (size_t i = 1; i < readers.size(); ++i) {
            QVERIFY2(ReadAnswer(*readers[i], answer, strError, kAnswerWaitMs), qPrintable(strError));
            QCOMPARE(JsonOf(BodyOf(answer)).value("code").toString(), QString("running"));
        }
    }
    // The rows were read, never written: their clients live.
    for (const QString& strTaskId : qAsConst(m_taskIds))
        QCOMPARE(StoredErrorDesc(strTaskId).size(), kTextLength);
}

QTEST_GUILESS_MAIN(TestLongErrorTexts)
#include "tst_longerrortexts.moc"
