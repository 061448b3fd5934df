// The print client against hostile report servers, as real processes: answers
// without end or trickling byte by byte (straight or through a proxy), a
// result envelope lying about its size,
// requests full of secrets, and reports of many records. Each run ends the task
// as a person would find it: its row, its day log, the files under ~/.vogprint
// and the client's peak memory.

#include "CRequestInfo.h"
#include "DeadlineWatch.h"
#include "FixtureServer.h"
#include "TaskRecord.h"
#include "TaskRecordFile.h"
#include "VogDB.h"
#include "clienttask.h"
#include "enginetestutil.h"
#include "measuredrun.h"
#include "printtestutil.h"
#include "storedtask.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <atomic>
#include <map>
#include <thread>

using ClientTest::ClientTask;
using VogTest::DeadlineWatch;
using VogTest::FixtureAnswer;
using VogTest::FixtureServer;

namespace {

const int kModeLoadOnly = 2;
const int kDownloadSeconds = 5;
// Well below the download deadline: a trickle must keep a download alive until
// the deadline, however it trickles, and a head that stops must end it by its
// silence first, though the client looks at its connection late on a loaded machine.
const int kSilenceSeconds = 2;
// A whole client run goes on around the download that trickles: its start,
// the downloads before it and the report after it, slower in the sanitizer build.
const int kClientRunMarginMs = VogTest::SlowBuildMs(10000);
// The bounded downloads run side by side, each against a server of its own:
// most of them wait for a deadline, few use the processor.
const int kDownloadsAtOnce = 6;
// The client's own memory runs to some tens of MiB (more under the sanitizers);
// an unbounded download reaches gigabytes within the deadline.
const qint64 kMemoryCeilingKiB = 500 * 1024;
// What a report server says after naming a template it does not have.
const QString kMissingReason = QStringLiteral("不存在，请联系管理员");

QString FileText(const QString& strRelative)
{
    QFile file(VogTest::FixturePath(strRelative));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString Compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A template-road request over the grouped report, fetched from below the base address.
QJsonObject TemplateRequest(const QString& strBase, const QString& strTemplatePath, const QString& strDataPath)
{
    return QJsonObject{{"title", "Sales"},
                       {"fileTypeName", "vxr"},
                       {"mode", kModeLoadOnly},
                       {"templateUrl", QJsonObject{{"url", strBase + strTemplatePath}, {"urlType", 0}}},
                       {"dataUrl", QJsonObject{{"url", strBase + strDataPath}, {"urlType", 0}}}};
}

// While it lives, the print clients this process starts call every address
// but loopback through the proxy (as Qt reads http_proxy), this one included.
class ClientsBehindProxy
{
public:
    // The address a client reaches through the proxy alone: no name of it resolves.
    static QString BaseUrl() { return QStringLiteral("http://report.invalid/"); }

    explicit ClientsBehindProxy(const FixtureServer& proxy)
        : m_savedProxy(qgetenv("http_proxy")), m_savedExceptions(qgetenv("no_proxy"))
    {
        qputenv("http_proxy", proxy.BaseUrl().toLatin1());
        qunsetenv("no_proxy");
    }
    ~ClientsBehindProxy()
    {
        Restore("http_proxy", m_savedProxy);
        Restore("no_proxy", m_savedExceptions);
    }
    ClientsBehindProxy(const ClientsBehindProxy&) = delete;
    ClientsBehindProxy& operator=(const ClientsBehindProxy&) = delete;

private:
    static void Restore(const char* pszName, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(pszName);
        else
            qputenv(pszName, value);
    }

    QByteArray m_savedProxy;
    QByteArray m_savedExceptions;
};

// Sales records in the grouped report's fields, a few regions and cities.
QString SalesData(int nRecords)
{
    QJsonArray rows;
    for (int i = 0; i < nRecords; ++i) {
        rows.append(QJsonArray{i + 1, i < nRecords / 2 ? "East" : "West", QString(QChar('A' + (i / 100) % 3)),
                               i % 97, QJsonValue::Null, "2023-01-05"});
    }
    QJsonArray fields;
    const QList<QPair<QString, int>> names{{"id", 3}, {"Region", 0}, {"City", 0},
                                           {"amount", 1}, {"note", 0}, {"day", 0}};
    for (const auto& name : names)
        fields.append(QJsonObject{{"name", name.first}, {"type", name.second}});
    return Compact(QJsonObject{{"fields", fields}, {"datas", rows}});
}

// A result envelope whose data unpack to many bytes while UZL claims only a few.
QString LyingEnvelope(qint64 nUnpacked, qint64 nClaimed)
{
    const QByteArray document = "<Meta>" + QByteArray(int(nUnpacked), 'a') + "</Meta>";
    uLongf nPacked = compressBound(uLong(document.size()));
    QByteArray packed(int(nPacked), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(packed.data()), &nPacked, reinterpret_cast<const Bytef*>(document.constData()),
             uLong(document.size()));
    packed.resize(int(nPacked));
    return QStringLiteral("<R><UZL>%1</UZL><ZL>%2</ZL><D>%3</D></R>")
        .arg(nClaimed)
        .arg(packed.size())
        .arg(QString::fromLatin1(packed.toHex().toUpper()));
}

// Bytes of every file under ~/.vogprint.
qint64 BytesUnderVogprint()
{
    qint64 nBytes = 0;
    QDirIterator it(QDir::homePath() + "/.vogprint", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        nBytes += it.fileInfo().size();
    }
    return nBytes;
}

qint64 DayLogBytes()
{
    return ClientTest::DayLog().toUtf8().size();
}

// What a person finds of an ended task: the day log, the error text the store
// holds (read past the store's reader), and the record the task viewer saves,
// as its file holds it and its error text read back.
struct TaskTraces
{
    QString strLog;
    QString strStored;
    QString strRecord;
    QString strSavedError;
    QString strSavedRequest;

    // The name of the first trace that holds the text; empty when none does.
    QString Holding(const QString& strText) const
    {
        const QList<QPair<QString, QString>> traces{
            {"day log", strLog}, {"stored error", strStored}, {"saved record", strRecord}};
        for (const auto& trace : traces) {
            if (trace.second.contains(strText))
                return trace.first;
        }
        return QString();
    }
};

TaskTraces TracesOf(const CRequestInfo& row)
{
    TaskTraces traces;
    traces.strLog = ClientTest::DayLog();
    traces.strStored = VogTest::StoredErrorDesc(row.getTaskUUID());
    const QString strPath = QDir::temp().filePath("record.log");
    QFile::remove(strPath);
    QFile file(strPath);
    if (TaskRecordFile::Write(strPath, row) && file.open(QIODevice::ReadOnly))
        traces.strRecord = QString::fromLocal8Bit(file.readAll());
    QSettings record(strPath, QSettings::IniFormat);
    record.setIniCodec("GB2312");
    traces.strSavedError = record.value("errorDesc").toString();
    traces.strSavedRequest = record.value("reqParams").toString();
    return traces;
}

// A download that misbehaves, on the template or the result road.
struct DownloadCase
{
    const char* pszName;
    QString strRoad;     // "template" or "result"
    QString strPath;     // the path that misbehaves
    FixtureAnswer answer;
    QString strReason;   // in ErrorDesc; %1: the server's base address
    bool bProxied;       // the server is reached through a proxy (the template road)
};

QVector<DownloadCase> DownloadCases()
{
    const QString strTooLarge = "下载的数据超过上限 8 MiB：%1";
    const QString strTooSlow = "下载未能在 " + QString::number(kDownloadSeconds) + " 秒内完成：%1";
    const QString strSilent = "服务器在 " + QString::number(kSilenceSeconds) + " 秒内没有发来任何数据：%1";
    return {
        {"template without end", "template", "tpl", FixtureAnswer::Endless(), strTooLarge + "tpl", false},
        {"template claims 9 MiB", "template", "tpl", FixtureAnswer::Endless(9 << 20), strTooLarge + "tpl", false},
        {"template trickles", "template", "tpl", FixtureAnswer::Trickle(200), strTooSlow + "tpl", false},
        // Qt tells of no byte of a head before it is whole: each one counts all the same.
        {"template head trickles", "template", "tpl", FixtureAnswer::TrickleHead(200), strTooSlow + "tpl", false},
        {"template silent", "template", "tpl", FixtureAnswer::Hang(), strSilent + "tpl", false},
        {"data without end", "template", "data", FixtureAnswer::Endless(), strTooLarge + "data", false},
        {"data trickles", "template", "data", FixtureAnswer::Trickle(200), strTooSlow + "data", false},
        {"result without end", "result", "ctx/qjServlet", FixtureAnswer::Endless(), strTooLarge + "ctx/qjServlet", false},
        {"result trickles", "result", "ctx/qjServlet", FixtureAnswer::Trickle(200), strTooSlow + "ctx/qjServlet",
         false},
        // A head that began and stopped is silence from its last byte on.
        {"template head stops", "template", "tpl", FixtureAnswer::HeadThenSilence(5), strSilent + "tpl", false},
        // Behind a proxy the connection goes to the proxy's port, not the address's.
        {"template head trickles, behind a proxy", "template", "tpl", FixtureAnswer::TrickleHead(200),
         strTooSlow + "tpl", true},
    };
}

// What a client's run against a misbehaving download left.
struct DownloadRun
{
    QString strBase;   // the address the client called
    bool bRan = false;
    QString strError;
    bool bWatchFired = false;
    QString strWatchFailure;
    std::shared_ptr<CRequestInfo> pRow;
    qint64 nPeakKiB = 0;
};

}  // namespace

class TestClientLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void boundedDownloads_data();
    void boundedDownloads();
    void lyingEnvelope();
    void secretsStayMasked();
    void addressSecretsStayMasked_data();
    void addressSecretsStayMasked();
    void replySecretsStayMasked_data();
    void replySecretsStayMasked();
    void echoedRequestSecretsMasked_data();
    void echoedRequestSecretsMasked();
    void ordinaryTextsStayReadable();
    void resultLoadErrorMasked();
    void failureTextMaskedWhereStored_data();
    void failureTextMaskedWhereStored();
    void dayLogPerRecord();

private:
    bool RunTask(const QString& strRequest, std::shared_ptr<CRequestInfo>& pRow, qint64* pPeakKiB = nullptr);
    // Every download case's client, kDownloadsAtOnce at a time, each against a
    // server of its own; the runs by case name. False with why when one could not be set up.
    bool RunDownloads(QString& strError);

    std::unique_ptr<FixtureServer> m_pServer;
    bool m_bDownloadsTried = false;
    bool m_bDownloadsRan = false;
    QString m_strDownloadsError;
    std::map<QString, DownloadRun> m_downloads;
};

void TestClientLimits::initTestCase()
{
    VogDB db;
    QVERIFY(db.Open());
    QVERIFY(db.InitRequestInfoTable());
    QVERIFY(db.InitLocalDataTable());
    db.Close();
    // Small bounds for the client runs of this test: 8 MiB per download, 5
    // seconds, 2 seconds without a byte.
    QSettings ini(QDir::homePath() + "/.vogprint/VogPrint.ini", QSettings::IniFormat);
    ini.setValue("Network/downloadMaxMiB", 8);
    ini.setValue("Network/downloadSeconds", kDownloadSeconds);
    ini.setValue("Network/silenceSeconds", kSilenceSeconds);
    ini.sync();
    QCOMPARE(ini.status(), QSettings::NoError);
    // One server for every case: each begins with no answers of the cases before.
    m_pServer = std::make_unique<FixtureServer>();
    QString strError;
    QVERIFY2(m_pServer->Start(strError), qPrintable(strError));
}

void TestClientLimits::init()
{
    QString strError;
    QVERIFY2(m_pServer->ClearAnswers(strError), qPrintable(strError));
    ClientTest::RemoveDayLog();
}

void TestClientLimits::cleanupTestCase()
{
    m_pServer.reset();
}

bool TestClientLimits::RunTask(const QString& strRequest, std::shared_ptr<CRequestInfo>& pRow, qint64* pPeakKiB)
{
    ClientTask task;
    QString strError;
    qint64 nPid = 0;
    if (!task.Seed(strRequest, strError) || !task.Run(nPid, strError, pPeakKiB)) {
        qWarning().noquote() << strError;
        return false;
    }
    pRow = task.ReadRow();
    return true;
}

void TestClientLimits::boundedDownloads_data()
{
    QTest::addColumn<QString>("reason");
    for (const DownloadCase& download : DownloadCases())
        QTest::newRow(download.pszName) << download.strReason;
}

bool TestClientLimits::RunDownloads(QString& strError)
{
    struct Started
    {
        std::unique_ptr<FixtureServer> pServer;
        ClientTask task;
        QString strName;
    };
    const QVector<DownloadCase> cases = DownloadCases();
    std::vector<Started> started(cases.size());
    std::unique_ptr<ClientsBehindProxy> pProxy;
    for (int i = 0; i < cases.size(); ++i) {
        const DownloadCase& download = cases[i];
        Started& one = started[i];
        one.strName = QString::fromUtf8(download.pszName);
        one.pServer = std::make_unique<FixtureServer>();
        FixtureServer& server = *one.pServer;
        const bool bAnswers =
            server.Start(strError)
            && server.SetAnswer("/tpl", FixtureAnswer::Json(EngineTest::Envelope(FileText("groups/grouped.vxr"))), strError)
            && server.SetAnswer("/data", FixtureAnswer::Json(EngineTest::Envelope(FileText("groups/sales.json"))), strError)
            && server.SetAnswer("/" + download.strPath, download.answer, strError);
        if (!bAnswers)
            return false;
        // Clients of loopback addresses call no proxy: the others run beside this one.
        if (download.bProxied)
            pProxy = std::make_unique<ClientsBehindProxy>(server);
        DownloadRun& run = m_downloads[one.strName];
        run.strBase = download.bProxied ? ClientsBehindProxy::BaseUrl() : server.BaseUrl();
        const QString strRequest = download.strRoad == "template"
                                       ? Compact(TemplateRequest(run.strBase, "tpl", "data"))
                                       : PrintTest::ResultRequest(kModeLoadOnly, "Result", server.Port(), "r.xml");
        if (!one.task.Seed(strRequest, strError))
            return false;
    }
    // Each client waits on a thread of its own: the servers are processes and
    // need nothing of this thread meanwhile.
    std::atomic<int> nNext{0};
    std::vector<std::thread> threads;
    for (int nThread = 0; nThread < kDownloadsAtOnce; ++nThread) {
        threads.emplace_back([this, &started, &nNext] {
            for (int i = nNext++; i < int(started.size()); i = nNext++) {
                Started& one = started[i];
                DownloadRun& run = m_downloads.at(one.strName);
                DeadlineWatch watch(*one.pServer, QStringLiteral("download deadline"), kDownloadSeconds * 1000,
                                    kClientRunMarginMs);
                qint64 nPid = 0;
                watch.Run([&] { run.bRan = one.task.Run(nPid, run.strError, &run.nPeakKiB); });
                run.bWatchFired = watch.Fired();
                run.strWatchFailure = watch.Failure();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (Started& one : started)
        m_downloads.at(one.strName).pRow = one.task.ReadRow();
    return true;
}

// The client stops the download at its bound, ends the task failed with a text
// naming the bound and the address, and its memory stays far below what the
// server sent. The cases' clients run side by side, on the first case.
void TestClientLimits::boundedDownloads()
{
    QFETCH(QString, reason);
    if (!m_bDownloadsTried) {
        m_bDownloadsTried = true;
        m_bDownloadsRan = RunDownloads(m_strDownloadsError);
    }
    QVERIFY2(m_bDownloadsRan, qPrintable("the downloads were not run: " + m_strDownloadsError));
    const DownloadRun& run = m_downloads.at(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY2(!run.bWatchFired, qPrintable(run.strWatchFailure));
    QVERIFY2(run.bRan, qPrintable(run.strError));
    QCOMPARE(run.pRow->getStatus(), int(CRequestInfo::Failed));
    QVERIFY(run.pRow->getEndTime().isValid());
    QVERIFY2(run.pRow->GetErrorDesc().contains(reason.arg(run.strBase)), qPrintable(run.pRow->GetErrorDesc()));
    QVERIFY2(run.nPeakKiB > 0 && run.nPeakKiB < kMemoryCeilingKiB, qPrintable(QString::number(run.nPeakKiB)));
}

// A small answer whose data unpack far beyond the UZL it claims is refused at
// the claim; neither the day log nor the debug copy receives the document.
void TestClientLimits::lyingEnvelope()
{
    const QString strEnvelope = LyingEnvelope(64 << 20, 100);
    QString strError;
    QVERIFY2(m_pServer->SetAnswer("/ctx/qjServlet", FixtureAnswer::Status(200, strEnvelope, "text/xml"), strError),
             qPrintable(strError));
    const qint64 nBefore = BytesUnderVogprint();

    std::shared_ptr<CRequestInfo> pRow;
    QVERIFY(RunTask(PrintTest::ResultRequest(kModeLoadOnly, "Result", m_pServer->Port(), "r.xml"), pRow));
    QCOMPARE(pRow->getStatus(), int(CRequestInfo::Failed));
    QVERIFY2(pRow->GetErrorDesc().contains("Uncompressed Data Is Longer Than Its Claimed Size: UZL is 100 bytes."),
             qPrintable(pRow->GetErrorDesc()));
    const qint64 nAdded = BytesUnderVogprint() - nBefore;
    QVERIFY2(nAdded < 1000 * 1000, qPrintable(QString::number(nAdded)));
}

// Secrets in address queries, in request headers and under a key written with
// an escape reach neither the day log, nor the task's error text, nor the
// record the task viewer saves.
void TestClientLimits::secretsStayMasked()
{
    const QStringList secrets{"S1query", "S2query", "S3header", "S4escaped", "S5session"};
    QJsonObject request = TemplateRequest(m_pServer->BaseUrl(), "missing?authId=S1query&token=S2query",
                                          "data?vog_session_key=S5session");
    request.insert("requestHeaders", QJsonArray{QJsonObject{{"name", "Authorization"}, {"value", "Bearer S3header"}}});
    request.insert("reportRequest", QJsonObject{{"authId", "S4escaped"}});
    QString strRequest = Compact(request);
    strRequest.replace("\"authId\":\"S4escaped\"", "\"auth\\u0049d\":\"S4escaped\"");
    QString strError;
    QVERIFY2(m_pServer->SetAnswer("/missing", FixtureAnswer::Status(404, "no such template"), strError),
             qPrintable(strError));

    std::shared_ptr<CRequestInfo> pRow;
    QVERIFY(RunTask(strRequest, pRow));
    QCOMPARE(pRow->getStatus(), int(CRequestInfo::Failed));
    QCOMPARE(pRow->GetReqParams(), strRequest);   // the store keeps what the client needs
    const TaskTraces traces = TracesOf(*pRow);
    QVERIFY2(traces.strStored.contains(m_pServer->Url("missing")), qPrintable(traces.strStored));
    QVERIFY(traces.strLog.contains("missing"));
    for (const QString& strSecret : secrets)
        QVERIFY2(traces.Holding(strSecret).isEmpty(), qPrintable(strSecret + " in the " + traces.Holding(strSecret)));
}

void TestClientLimits::replySecretsStayMasked_data()
{
    QTest::addColumn<QString>("templatePath");   // fetched from the fixture server, which answers 404
    QTest::addColumn<QString>("reply");          // the body of its answer
    QTest::addColumn<QJsonArray>("params");      // the request's report parameters
    QTest::addColumn<QStringList>("secrets");
    QTest::addColumn<QString>("shown");          // in the stored and the saved error text; %1: the server's address

    const QString strGone = QStringLiteral("模板不存在");
    QTest::newRow("query value with encoded blanks")
        << "missing?password=c0rrect%20h0rse%20S1pw" << strGone << QJsonArray()
        << QStringList{"c0rrect", "h0rse", "S1pw"} << "%1missing?password=*** - server replied";
    QTest::newRow("path parameter") << "missing;jsessionid=S2js" << strGone << QJsonArray() << QStringList{"S2js"}
                                    << "%1missing;jsessionid=***";
    QTest::newRow("reply body with JSON escapes")
        << "missing" << R"({"code":401,"msg":"authId\u003dS3au\u0026sessionKey\u003dS4sk"})" << QJsonArray()
        << QStringList{"S3au", "S4sk"} << R"(authId\u003d***\u0026sessionKey\u003d***)";
    QTest::newRow("escaped address in the reply")
        << "missing" << R"({"msg":"see http:\/\/admin:S5pw@h.test\/t?token=S6kv"})" << QJsonArray()
        << QStringList{"admin", "S5pw", "S6kv"} << R"(http:\/\/***@h.test\/t?token=***)";
    QTest::newRow("reply starting with an escaped line break")
        << "missing" << R"(\r\nadmin:S11pw@h.test:20200\/t?token=S12kv)" << QJsonArray()
        << QStringList{"admin", "S11pw", "S12kv"} << R"(\r\n***@h.test:20200\/t?token=***)";
    QTest::newRow("report parameter named token")
        << "missing" << strGone << QJsonArray{QJsonObject{{"name", "token"}, {"value", "S7tk"}}}
        << QStringList{"S7tk"} << strGone;
    QTest::newRow("full-width colon in Chinese text")
        << "missing" << QStringLiteral("令牌无效 token：S8tk，请重新登录") << QJsonArray() << QStringList{"S8tk"}
        << QStringLiteral("token：***，请重新登录");
    QTest::newRow("headers in the reply")
        << "missing" << "Authorization: Digest username=\"u\", response=\"S9dg\"\nCookie: JSESSIONID=S10ck"
        << QJsonArray() << QStringList{"S9dg", "S10ck"} << "Authorization: Digest ***";
    QTest::newRow("compound names, escaped quotes and a value with signs in the reply")
        << "missing"
        << QStringLiteral(R"({\u0022userPassword\u0022:\u0022S13 pw\u0022,\u0022REPORT_DB_PASSWORD\u0022:\u0022S14db\u0022} password: c0rrect#S15pw 请重试)")
        << QJsonArray() << QStringList{"S13", "S14db", "c0rrect", "S15pw"}
        << QStringLiteral(R"({\u0022userPassword\u0022:\u0022***\u0022,\u0022REPORT_DB_PASSWORD\u0022:\u0022***\u0022} password: *** 请重试)");
    // The error text quotes the first 200 characters of the reply: the 200th falls inside the secret.
    const QString strFiller = QString(188, QLatin1Char('x'));
    QTest::newRow("reply cut inside user info")
        << "missing" << strFiller + "xxxxx rpt:S16secretpw@db.test:1521/x" << QJsonArray() << QStringList{"rpt:S"}
        << "接收内容（ " + strFiller;
    const QString strBasic = QString::fromLatin1(QByteArray("rpt:S17secretpw").toBase64());
    QTest::newRow("reply cut inside Basic credentials")
        << "missing" << strFiller + " Basic " + strBasic + " next" << QJsonArray() << QStringList{strBasic.left(5)}
        << "接收内容（ " + strFiller + " Basic ***";
    const QString strOrdinary = QStringLiteral(
        "open /var/run/secrets/kubernetes.io/serviceaccount/token: no such file or directory; "
        "field 'password': must not be null; contact:ops@corp.example");
    QTest::newRow("ordinary reasons and contacts in the reply")
        << "missing" << strOrdinary << QJsonArray() << QStringList() << strOrdinary;
}

// A template download that fails with a secret in each form the report
// server's address, its answer or the request carries it leaves the secret in
// neither the day log, nor the task's error text, nor the record the task
// viewer saves; each is masked only to the value's end.
void TestClientLimits::replySecretsStayMasked()
{
    QFETCH(QString, templatePath);
    QFETCH(QString, reply);
    QFETCH(QJsonArray, params);
    QFETCH(QStringList, secrets);
    QFETCH(QString, shown);

    QString strError;
    QVERIFY2(m_pServer->SetAnswer("*", FixtureAnswer::Status(404, reply, "text/plain;charset=UTF-8"), strError),
             qPrintable(strError));
    QJsonObject request = TemplateRequest(m_pServer->BaseUrl(), templatePath, "data");
    if (!params.isEmpty())
        request.insert("params", params);

    std::shared_ptr<CRequestInfo> pRow;
    QVERIFY(RunTask(Compact(request), pRow));
    QCOMPARE(pRow->getStatus(), int(CRequestInfo::Failed));
    const TaskTraces traces = TracesOf(*pRow);
    const QString strShown = shown.arg(m_pServer->BaseUrl());
    QVERIFY2(traces.strStored.contains(strShown), qPrintable(traces.strStored));
    QVERIFY2(traces.strSavedError.contains(strShown), qPrintable(traces.strSavedError));
    for (const QString& strSecret : secrets)
        QVERIFY2(traces.Holding(strSecret).isEmpty(), qPrintable(strSecret + " in the " + traces.Holding(strSecret)));
}

void TestClientLimits::echoedRequestSecretsMasked_data()
{
    QTest::addColumn<QString>("reply");   // the body of the server's 404
    QTest::addColumn<QString>("piece");   // of a secret, what a cut or a line break leaves; none, if empty

    const QString strFiller = QString(176, QLatin1Char('x'));
    QTest::newRow("an object's text")
        << "TemplateRequest{ctx=Au7hIdV4lue, key=Se55ionK3y, region=East, id=r-2024}" << QString();
    QTest::newRow("credentials under other names")
        << "checked jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln and cookie C00k1eVal for East, r-2024" << QString();
    QTest::newRow("Base64 of the address's user info")
        << "no user for cnB0dXNlcjpTM2NyM3RQdzByZA== (rptuser) in East, r-2024" << QString();
    QTest::newRow("percent-encoded and JSON-escaped")
        << R"({"got":"p%40ss%20w0rd%2F%2B","again":"p@ss w0rd\/+","region":"East","id":"r-2024"})" << QString();
    QTest::newRow("HTML-escaped")
        << "<td>a&quot;b&amp;c&lt;d&gt;e&#39;f</td><td>Zk9Qx2Lp7Vb4Nc1M</td><td>East</td><td>r-2024</td>" << QString();
    // The client quotes the first 200 characters of a reply: the 200th falls inside a secret.
    QTest::newRow("cut by the client") << "East r-2024 " + strFiller + " ctx=Au7hIdV4lue" << "Au7hIdV";
    QTest::newRow("cut by the server") << QStringLiteral("East r-2024 ctx=Se55ionK3…") << "Se55ionK3";
    QTest::newRow("wrapped by the server") << QStringLiteral("East r-2024 ctx=Se55io\nnK3y") << "nK3y";
    QTest::newRow("a backslash and an escape's look-alike, escaped")
        << R"({"got":"Dom\\ain\"%41&Key","q":"Dom%5cain%22%2541%26Key","h":"Dom\ain&quot;%41&amp;Key","region":"East",)"
           R"("id":"r-2024"})"
        << QString();
}

// A report server that echoes the request it was sent shows its secrets in
// layouts no name pairs them in: each leaves the day log, the task's error
// text and the record the task viewer saves without its secrets, what it was
// cut to included, while the ordinary values beside them stay.
void TestClientLimits::echoedRequestSecretsMasked()
{
    QFETCH(QString, reply);
    QFETCH(QString, piece);
    QString strError;
    QVERIFY2(m_pServer->SetAnswer("*", FixtureAnswer::Status(404, reply, "text/plain;charset=UTF-8"), strError),
             qPrintable(strError));
    const QString strAddress = QStringLiteral("http://rptuser:S3cr3tPw0rd@127.0.0.1:%1/missing?sig=Zk9Qx2Lp7Vb4Nc1M&id=r-2024")
                                   .arg(m_pServer->Port());
    QJsonObject request = TemplateRequest(m_pServer->BaseUrl(), "missing", "data");
    request.insert("templateUrl", QJsonObject{{"url", strAddress}, {"urlType", 0}});
    request.insert("reportRequest", QJsonObject{{"authId", "Au7hIdV4lue"}, {"sessionKey", "Se55ionK3y"}});
    request.insert("requestHeaders",
                   QJsonArray{QJsonObject{{"name", "Authorization"},
                                          {"value", "Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln"}},
                              QJsonObject{{"name", "Cookie"}, {"value", "JSESSIONID=C00k1eVal"}}});
    request.insert("params", QJsonArray{QJsonObject{{"name", "userPassword"}, {"value", "p@ss w0rd/+"}},
                                        QJsonObject{{"name", "dbPassword"}, {"value", "a\"b&c<d>e'f"}},
                                        QJsonObject{{"name", "ftpPassword"}, {"value", "Dom\\ain\"%41&Key"}},
                                        QJsonObject{{"name", "region"}, {"value", "East"}}});

    std::shared_ptr<CRequestInfo> pRow;
    QVERIFY(RunTask(Compact(request), pRow));
    QCOMPARE(pRow->getStatus(), int(CRequestInfo::Failed));
    const TaskTraces traces = TracesOf(*pRow);
    for (const QString& strOrdinary : QStringList{"East", "r-2024"}) {
        QVERIFY2(traces.strStored.contains(strOrdinary), qPrintable(traces.strStored));
        QVERIFY2(traces.strSavedError.contains(strOrdinary), qPrintable(traces.strSavedError));
    }
    QStringList secrets{"Au7hIdV4lue", "Se55ionK3y", "S3cr3tPw0rd", "cnB0dXNlcjpTM2NyM3RQdzByZA", "p@ss w0rd",
                        "p%40ss%20w0rd", "p@ss w0rd\\/+", "eyJhbGciOiJIUzI1NiJ9", "C00k1eVal", "a&quot;b",
                        "Zk9Qx2Lp7Vb4Nc1M", "%41&Key", "%2541%26Key", "%41&amp;Key"};
    if (!piece.isEmpty())
        secrets << piece;
    for (const QString& strSecret : secrets)
        QVERIFY2(traces.Holding(strSecret).isEmpty(), qPrintable(strSecret + " in the " + traces.Holding(strSecret)));
}

// Words that also name ordinary things, file and field names before a
// reason, and the request's own key fields reach the day log, the task's error
// text and the record the task viewer saves as they are.
void TestClientLimits::ordinaryTextsStayReadable()
{
    const QString strReply = QStringLiteral("Sort Key: o.created_at DESC; open server.key: no such file or directory; "
                                            "$.password: is missing; unexpected token: \"}\"; token: 已过期，请重新登录");
    QString strError;
    QVERIFY2(m_pServer->SetAnswer("*", FixtureAnswer::Status(404, strReply, "text/plain;charset=UTF-8"), strError),
             qPrintable(strError));
    QJsonObject request = TemplateRequest(m_pServer->BaseUrl(), "missing", "data");
    request.insert("templateUrl", QJsonObject{{"url", m_pServer->Url("missing")}, {"urlType", 0}, {"key", "tpl-orders"}});
    request.insert("reportRequest", QJsonObject{{"fileKey", "r-2024-0305.xml"}});

    std::shared_ptr<CRequestInfo> pRow;
    QVERIFY(RunTask(Compact(request), pRow));
    QCOMPARE(pRow->getStatus(), int(CRequestInfo::Failed));
    const TaskTraces traces = TracesOf(*pRow);
    for (const QString& strTrace : {traces.strLog, traces.strStored, traces.strSavedError})
        QVERIFY2(strTrace.contains(strReply), qPrintable(strTrace.right(400)));
    for (const char* pszField : {R"("key":"tpl-orders")", R"("fileKey":"r-2024-0305.xml")"}) {
        QVERIFY2(traces.strLog.contains(QLatin1String(pszField)), pszField);
        QVERIFY2(traces.strSavedRequest.contains(QLatin1String(pszField)), qPrintable(traces.strSavedRequest));
    }
}

void TestClientLimits::addressSecretsStayMasked_data()
{
    QTest::addColumn<QString>("templateUrl");   // %1: the fixture server's host and port
    QTest::addColumn<int>("urlType");           // 0: fetched; others are refused before any download
    QTest::addColumn<QStringList>("secrets");
    QTest::addColumn<QStringList>("shown");     // in the stored error text; %1 as above

    // The server's answer names the address with a reason right after it (see
    // kMissingReason), which stays readable behind the masked address.
    const QString strQtText = "Error transferring http://***@%1/missing - server replied: Not Found";
    QTest::newRow("user and password, http")
        << "http://u1name:p1word@%1/missing" << 0 << QStringList{"u1name", "p1word"}
        << QStringList{strQtText, "请求地址:http://***@%1/missing", "模板http://***@%1/missing" + kMissingReason};
    QTest::newRow("user and password, https (no TLS there)")
        << "https://u2name:p2word@%1/missing" << 0 << QStringList{"u2name", "p2word"}
        << QStringList{"请求地址:https://***@%1/missing"};
    QTest::newRow("user name alone")
        << "http://u3name@%1/missing" << 0 << QStringList{"u3name"}
        << QStringList{strQtText, "请求地址:http://***@%1/missing", "模板http://***@%1/missing" + kMissingReason};
    QTest::newRow("no scheme, token in the query")
        << "%1/missing?token=t4oken" << 0 << QStringList{"t4oken"}
        << QStringList{"Error transferring http://%1/missing?token=*** - server replied: Not Found",
                       "请求地址:%1/missing?token=***", "模板%1/missing?token=***" + kMissingReason};
    QTest::newRow("access token in the fragment")
        << "http://%1/missing#access_token=t5oken" << 0 << QStringList{"t5oken"}
        << QStringList{"Error transferring http://%1/missing#access_token=*** - server replied: Not Found",
                       "请求地址:http://%1/missing#access_token=***",
                       "模板http://%1/missing#access_token=***" + kMissingReason};
    // The refusal does not pass the report engine: only the task record masks it.
    QTest::newRow("refused address with user and password")
        << "http://u6name:p6word@%1/missing" << 1 << QStringList{"u6name", "p6word"}
        << QStringList{"http://***@%1/missing"};
}

// Secrets in the user info or fragment of an address, or in the query of one
// without a scheme, reach neither the error text the store holds (read from
// the file itself), nor the day log, nor the record the task viewer saves;
// host, path and the reason after the address stay readable.
void TestClientLimits::addressSecretsStayMasked()
{
    QFETCH(QString, templateUrl);
    QFETCH(int, urlType);
    QFETCH(QStringList, secrets);
    QFETCH(QStringList, shown);

    const QString strHost = QStringLiteral("127.0.0.1:%1").arg(m_pServer->Port());
    QString strError;
    QVERIFY2(m_pServer->SetAnswer("/missing",
                                  FixtureAnswer::Status(404, "模板" + templateUrl.arg(strHost) + kMissingReason),
                                  strError),
             qPrintable(strError));
    QJsonObject request = TemplateRequest(m_pServer->BaseUrl(), "missing", "data");
    request.insert("templateUrl", QJsonObject{{"url", templateUrl.arg(strHost)}, {"urlType", urlType}});

    std::shared_ptr<CRequestInfo> pRow;
    QVERIFY(RunTask(Compact(request), pRow));
    QCOMPARE(pRow->getStatus(), int(CRequestInfo::Failed));
    const TaskTraces traces = TracesOf(*pRow);
    for (const QString& strShown : shown) {
        QVERIFY2(traces.strStored.contains(strShown.arg(strHost)), qPrintable(traces.strStored));
        QVERIFY2(traces.strSavedError.contains(strShown.arg(strHost)), qPrintable(traces.strSavedError));
        QVERIFY2(traces.strLog.contains(strShown.arg(strHost)), qPrintable(strShown.arg(strHost)));
    }
    for (const QString& strSecret : secrets)
        QVERIFY2(traces.Holding(strSecret).isEmpty(), qPrintable(strSecret + " in the " + traces.Holding(strSecret)));
}

// A result the client cannot read ends the task with the reader's reason and
// the result's address; the address's credentials reach neither the error text
// the store holds nor the day log.
void TestClientLimits::resultLoadErrorMasked()
{
    QString strError;
    QVERIFY2(m_pServer->SetAnswer("/ctx/qjServlet",
                                  FixtureAnswer::Status(200, PrintTest::ResultEnvelope("<html>维护中</html>"), "text/xml"),
                                  strError),
             qPrintable(strError));
    QString strRequest = PrintTest::ResultRequest(kModeLoadOnly, "Result", m_pServer->Port(), "r.xml");
    strRequest.replace("auth-1", "S6auth").replace("sk-9", "S7session");

    std::shared_ptr<CRequestInfo> pRow;
    QVERIFY(RunTask(strRequest, pRow));
    QCOMPARE(pRow->getStatus(), int(CRequestInfo::Failed));
    const QString strStored = VogTest::StoredErrorDesc(pRow->getTaskUUID());
    const QString strShown = QStringLiteral("加载中间结果失败! 错误信息：不是中间结果文件， 请求地址：%1ctx/qjServlet?type=action&")
                                 .arg(m_pServer->BaseUrl());
    QVERIFY2(strStored.startsWith(strShown), qPrintable(strStored));
    QVERIFY2(strStored.contains("&authId=***&"), qPrintable(strStored));
    const QString strLog = ClientTest::DayLog();
    QVERIFY2(strLog.contains(strShown), qPrintable(strLog));
    for (const QString& strSecret : QStringList{"S6auth", "S7session"}) {
        QVERIFY2(!strStored.contains(strSecret), qPrintable(strStored));
        QVERIFY2(!strLog.contains(strSecret), qPrintable(strSecret));
    }
}

void TestClientLimits::failureTextMaskedWhereStored_data()
{
    QTest::addColumn<QString>("failure");   // as the client hands it to its task row
    QTest::addColumn<QString>("stored");
    QTest::newRow("result load naming the raw address")
        << "加载中间结果失败! 错误信息：不是中间结果文件， 请求地址：http://u9name:p9word@127.0.0.1:8080/ctx/qjServlet"
           "?type=action&authId=S6auth&cacheId=c7&vog_session_key=S7session"
        << "加载中间结果失败! 错误信息：不是中间结果文件， 请求地址：http://***@127.0.0.1:8080/ctx/qjServlet"
           "?type=action&authId=***&cacheId=c7&vog_session_key=***";
    QTest::newRow("address without a scheme and a header")
        << "HTTP请求出错：reports.example.test/api?token=S8token Authorization: Bearer S9bearer"
        << "HTTP请求出错：reports.example.test/api?token=*** Authorization: Bearer ***";
    QTest::newRow("request text in the reason")
        << R"(解析数据失败！{"authId": "S10auth", "sessionKey": "S11key"})"
        << R"(解析数据失败！{"authId": "***", "sessionKey": "***"})";
}

// The task row's error text is masked where it is written, whatever text the
// client hands it: the result reader and the result manager mask the address
// they name before, so a real failure never brings one unmasked that far.
// The text goes the road every end of the client takes (TaskRecord), and
// the column is read from the file itself.
void TestClientLimits::failureTextMaskedWhereStored()
{
    QFETCH(QString, failure);
    QFETCH(QString, stored);
    ClientTask task;
    QString strError;
    QVERIFY2(task.Seed(QStringLiteral("{}"), strError), qPrintable(strError));
    const TaskRecord::Outcome outcome = TaskRecord::Update(
        task.Id(),
        [&failure](CRequestInfo& info) {
            info.setStatus(CRequestInfo::Failed);
            info.SetErrorDesc(failure);
        },
        strError);
    QVERIFY2(outcome == TaskRecord::Outcome::Written, qPrintable(strError));
    QCOMPARE(VogTest::StoredErrorDesc(task.Id()), stored);
}

// What a record adds to the day log: a 100,000-record report may add less than
// 1 MB, so each further record adds less than 10 bytes. With [Log] detail=true
// the lines per record are there again.
void TestClientLimits::dayLogPerRecord()
{
    QString strError;
    QVERIFY2(m_pServer->SetAnswer("/tpl", FixtureAnswer::Json(EngineTest::Envelope(FileText("groups/grouped.vxr"))),
                                  strError),
             qPrintable(strError));
    QVector<qint64> sizes;
    for (const int nRecords : {1000, 5000}) {
        QVERIFY2(m_pServer->SetAnswer("/data", FixtureAnswer::Json(EngineTest::Envelope(SalesData(nRecords))), strError),
                 qPrintable(strError));
        ClientTest::RemoveDayLog();
        std::shared_ptr<CRequestInfo> pRow;
        QVERIFY(RunTask(Compact(TemplateRequest(m_pServer->BaseUrl(), "tpl", "data")), pRow));
        QCOMPARE(pRow->getStatus(), int(CRequestInfo::Completed));
        sizes << DayLogBytes();
    }
    const qint64 nPerRecord = (sizes[1] - sizes[0]) / 4000;
    QVERIFY2(nPerRecord < 10, qPrintable(QString("%1 then %2 bytes").arg(sizes[0]).arg(sizes[1])));
    QVERIFY2(sizes[1] < 100 * 1000, qPrintable(QString::number(sizes[1])));
    QVERIFY(!ClientTest::DayLog().contains("GetFields..."));

    QSettings ini(QDir::homePath() + "/.vogprint/VogPrint.ini", QSettings::IniFormat);
    ini.setValue("Log/detail", true);
    ini.sync();
    ClientTest::RemoveDayLog();
    std::shared_ptr<CRequestInfo> pRow;
    const bool bRan = RunTask(Compact(TemplateRequest(m_pServer->BaseUrl(), "tpl", "data")), pRow);
    ini.remove("Log/detail");
    ini.sync();
    QVERIFY(bRan);
    QVERIFY(ClientTest::DayLog().count("GetFields...") >= 5000);
}

QTEST_GUILESS_MAIN(TestClientLimits)
#include "tst_clientlimits.moc"
