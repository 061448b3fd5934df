// The real vogPrinter process over a task row seeded in the store of a
// temporary HOME: its process id, its day log, the customised configuration
// read from the fixture report server, and the state it ends a task with.

#include "CRequestInfo.h"
#include "FixtureServer.h"
#include "VogDB.h"
#include "clienttask.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using ClientTest::ClientTask;
using ClientTest::DayLog;

namespace {

// These two texts travel encoded, and endsTask() looks for them in plain form in the client's log,
// which shows that the client undid both layers of encoding.
const char* const kPosition = "<objects fileversion=\"1.0.0\"><object name=\"title\" left=\"5\"/></objects>";
const char* const kPaper = "<paper orientation=\"2\" paperSize=\"9\"/>";

QString Base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// The envelope the report server answers a configuration fetch with.
QString ConfigurationEnvelope()
{
    // Two layers of Base64: each XML text is encoded by itself, then the JSON object holding both
    // is encoded again as the envelope's "content".
    const QJsonObject content{{"position", Base64(kPosition)}, {"paper", Base64(kPaper)}};
    const QJsonObject envelope{{"success", true},
                               {"content", Base64(QJsonDocument(content).toJson(QJsonDocument::Compact))}};
    return QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

// The fixture server answering a configuration fetch at /conf/get.
bool StartConfigurationServer(VogTest::FixtureServer& server, QString& strError)
{
    // The answer is set up once the server has started; whichever step fails first leaves its
    // reason in strError.
    return server.Start(strError)
           && server.SetAnswer("/conf/get", VogTest::FixtureAnswer::Json(ConfigurationEnvelope()), strError);
}

// Builds the request parameters of a task as compact JSON. The template address is a fixed
// loopback one, not the fixture server's. With an empty strConfUrl the customConfiguration key is
// left out altogether, so the request names no configuration to fetch.
QString Request(int nMode, const QString& strFileType, const QString& strConfUrl)
{
    QJsonObject request{{"title", "Monthly"},
                        {"fileTypeName", strFileType},
                        {"mode", nMode},
                        {"templateUrl", QJsonObject{{"url", "http://127.0.0.1:9/t.vxr"}}}};
    if (!strConfUrl.isEmpty())
        request.insert("customConfiguration", QJsonObject{{"get", QJsonObject{{"url", strConfUrl}}}});
    return QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

}  // namespace

// Each case seeds one task row, lets the client process run over it, and then judges the outcome
// from outside: by the row, the day log and the requests the fixture server received.
class TestVogPrinter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void endsTask_data();
    void endsTask();
    void configurationFailures_data();
    void configurationFailures();
    void endedTaskIsLeftAlone_data();
    void endedTaskIsLeftAlone();
    void storeWithoutTheTaskIsLeftAlone_data();
    void storeWithoutTheTaskIsLeftAlone();

private:
    std::unique_ptr<ClientTask> m_pTask;
};

void TestVogPrinter::init()
{
    m_pTask = std::make_unique<ClientTask>();
    // The cases search the log for lines they expect or rule out, so lines of an earlier case must
    // not be left in it.
    ClientTest::RemoveDayLog();
}

void TestVogPrinter::endsTask_data()
{
    QTest::addColumn<QString>("reqParams");   // "%1": the configuration address
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("errorDesc");
    QTest::addColumn<QString>("logLine");

    // "%1" stands in for the server's address, which does not exist yet when the rows are built.
    // This mode is expected to leave the row waiting, without an error text or an end time.
    QTest::newRow("unknown mode ends at once, row waiting")
        << Request(3, "vxr", "%1") << int(CRequestInfo::Waiting) << QString() << "m_pHttpUrlConf->m_nMode=3";
    // Broken JSON on purpose: the key has no quotes and the brace is not closed. The expected
    // texts are just the fixed beginning, since the parser's own message follows.
    QTest::newRow("not JSON") << "{mode: 1" << int(CRequestInfo::Failed)
                              << "解析数据失败！错误提示信息：" << "解析数据失败！错误提示信息：";
    QTest::newRow("unknown file type") << Request(1, "xls", QString()) << int(CRequestInfo::Failed)
                                       << "Unknown fileTypeName xls" << "Unknown fileTypeName xls";
    QTest::newRow("template without address")
        << R"({"mode":1,"fileTypeName":"vxr","templateUrl":{"url":""}})" << int(CRequestInfo::Failed)
        << "Empty templateUrl url" << "Empty templateUrl url";
}

void TestVogPrinter::endsTask()
{
    QFETCH(QString, reqParams);
    QFETCH(int, state);
    QFETCH(QString, errorDesc);
    QFETCH(QString, logLine);

    VogTest::FixtureServer server;
    QString strError;
    QVERIFY2(StartConfigurationServer(server, strError), qPrintable(strError));
    // Rows without the placeholder skip arg(), which would print a warning when it finds nothing
    // to replace.
    if (reqParams.contains("%1"))
        reqParams = reqParams.arg(server.Url("conf/get?user=7"));
    QVERIFY2(m_pTask->Seed(reqParams, strError), qPrintable(strError));

    qint64 nPid = 0;
    QVERIFY2(m_pTask->Run(nPid, strError), qPrintable(strError));

    const auto pRow = m_pTask->ReadRow();
    QCOMPARE(pRow->getStatus(), state);
    // Holds for all the rows, including those that fail: the client has to record its process id
    // before it gives up on the request.
    QCOMPARE(pRow->GetPrintPID(), nPid);
    QVERIFY2(pRow->GetErrorDesc().startsWith(errorDesc), qPrintable(pRow->GetErrorDesc()));
    // An end time belongs to the failed rows; the row left waiting must have none.
    QCOMPARE(pRow->getEndTime().isValid(), state == CRequestInfo::Failed);

    const QString strLog = DayLog();
    QVERIFY2(strLog.contains("启动打印 ..., taskUUID = " + m_pTask->Id()), qPrintable(strLog));
    QVERIFY2(strLog.contains(logLine), qPrintable(strLog));
    // True for the row that names a configuration address. Exactly one GET may arrive, with its
    // query intact, and the log must hold both XML texts decoded.
    if (reqParams.contains("conf/get")) {
        const auto requests = server.Requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QString("GET"));
        QCOMPARE(requests[0].QueryValue("user"), QString("7"));
        QVERIFY2(strLog.contains(QString("位置大小：") + kPosition), qPrintable(strLog));
        QVERIFY2(strLog.contains(QString("  页面配置：") + kPaper), qPrintable(strLog));
    }
}

void TestVogPrinter::configurationFailures_data()
{
    QTest::addColumn<VogTest::FixtureAnswer>("answer");
    QTest::addColumn<QString>("logLine");

    // The server answers properly but refuses; the expected log line is put together from the msg
    // and code of that answer.
    QTest::newRow("server says no") << VogTest::FixtureAnswer::Json(R"({"success":false,"msg":"no rights","code":403})")
                                    << "下载集中存储个性化配置服务端报错：msg：no rights code:403";
    // The envelope itself is valid JSON. The failure comes one layer down, where the decoded
    // content is "<xml/>".
    QTest::newRow("content is no JSON")
        << VogTest::FixtureAnswer::Json(QString(R"({"success":true,"content":"%1"})").arg(Base64("<xml/>")))
        << "解析个性化配置json报错, err:";
    QTest::newRow("HTTP failure") << VogTest::FixtureAnswer::Status(500, "boom") << "HTTP请求出错，方式（ GET ）";
}

// A configuration that cannot be had is logged and the task goes on.
void TestVogPrinter::configurationFailures()
{
    QFETCH(VogTest::FixtureAnswer, answer);
    QFETCH(QString, logLine);

    VogTest::FixtureServer server;
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));
    QVERIFY2(server.SetAnswer("/conf/get", answer, strError), qPrintable(strError));
    QVERIFY2(m_pTask->Seed(Request(7, "vxr", server.Url("conf/get")), strError), qPrintable(strError));

    qint64 nPid = 0;
    QVERIFY2(m_pTask->Run(nPid, strError), qPrintable(strError));

    const QString strLog = DayLog();
    QVERIFY2(strLog.contains(logLine), qPrintable(strLog));
    QVERIFY2(!strLog.contains("位置大小："), qPrintable(strLog));
    // This line shows that the client got past the failed fetch to the point where it looks at the
    // mode. The row still waiting, checked next, shows that the fetch failure was not stored as
    // the task's failure.
    QVERIFY2(strLog.contains("m_pHttpUrlConf->m_nMode=7"), qPrintable(strLog));
    QCOMPARE(m_pTask->ReadRow()->getStatus(), int(CRequestInfo::Waiting));
}

void TestVogPrinter::endedTaskIsLeftAlone_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("mode");
    QTest::newRow("failed, direct print") << int(CRequestInfo::Failed) << 0;
    QTest::newRow("failed, preview") << int(CRequestInfo::Failed) << 1;
    QTest::newRow("done, direct print") << int(CRequestInfo::Completed) << 0;
    QTest::newRow("cancelled, preview") << int(CRequestInfo::Cancelled) << 1;
}

// A client that finds its task ended (settled by the service while the client
// was slow to start) writes nothing, fetches nothing and prints nothing.
void TestVogPrinter::endedTaskIsLeftAlone()
{
    QFETCH(int, state);
    QFETCH(int, mode);
    VogTest::FixtureServer server;
    QString strError;
    QVERIFY2(StartConfigurationServer(server, strError), qPrintable(strError));
    // The request is parsed again to replace the template address. With both addresses on the
    // fixture server, a fetch of either the configuration or the template would show up in
    // Requests().
    QJsonObject request = QJsonDocument::fromJson(Request(mode, "vxr", server.Url("conf/get")).toUtf8()).object();
    request.insert("templateUrl", QJsonObject{{"url", server.Url("t.vxr")}});
    QVERIFY2(m_pTask->Seed(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)), strError,
                           QString(), static_cast<CRequestInfo::EmPrintStatus>(state)),
             qPrintable(strError));

    qint64 nPid = 0;
    QVERIFY2(m_pTask->Run(nPid, strError), qPrintable(strError));

    const auto pRow = m_pTask->ReadRow();
    QCOMPARE(pRow->getStatus(), state);
    // The row was seeded without a process id or an end time, although its state says it has
    // ended. Values in these fields would therefore have come from the client.
    QCOMPARE(pRow->GetPrintPID(), 0LL);
    QVERIFY(!pRow->getEndTime().isValid());
    QVERIFY(server.Requests().isEmpty());
    const QString strLog = DayLog();
    QVERIFY2(strLog.contains(QString("task %1 has already ended; its state is left as it is").arg(m_pTask->Id())),
             qPrintable(strLog));
}

void TestVogPrinter::storeWithoutTheTaskIsLeftAlone_data()
{
    QTest::addColumn<bool>("seeded");
    QTest::addColumn<QString>("logged");
    QTest::newRow("no row of the task") << false << "holds no task";
    // Set aside by the print service alone, which then tells what it held.
    QTest::newRow("its folder opened to another user's group") << true << "is open to other users (mode 0770)";
}

// A client whose task the store does not hold, or whose store's folder others
// may write in, shows nothing and ends: it counts no write as done, and moves
// nothing; the task row stays as the service stored it.
void TestVogPrinter::storeWithoutTheTaskIsLeftAlone()
{
    QFETCH(bool, seeded);
    QFETCH(QString, logged);
    QString strError;
    if (seeded) {
        // Giving the folder to a group the caller need not belong to takes root, so this row fails
        // with a clear message for other users.
        QVERIFY2(::geteuid() == 0, "another user's group needs root");
        QVERIFY2(m_pTask->Seed(Request(0, "vxr", QString()), strError), qPrintable(strError));
        const QByteArray folder = QFile::encodeName(VogDB::DefaultFolder());
        QCOMPARE(::chmod(folder.constData(), 0770), 0);
        // -1 leaves the owner as it is, so the group alone changes. Together with mode 0770 this
        // lets members of a foreign group write in the folder.
        QCOMPARE(::chown(folder.constData(), static_cast<uid_t>(-1), 4242), 0);
    }

    qint64 nPid = 0;
    QByteArray output;
    QVERIFY2(m_pTask->Run(nPid, strError, nullptr, &output), qPrintable(strError));
    // The reason may arrive on either way, in the process output or in the day log; one of them is
    // enough.
    QVERIFY2(output.contains(logged.toUtf8()) || DayLog().contains(logged), output.constData());
    // No folder set aside may appear in the home folder. QDir::Hidden is needed for the check to
    // mean anything, since a name that begins with a dot is otherwise not listed.
    QVERIFY(QDir::home().entryList({QStringLiteral(".vogprint.open-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
    if (seeded) {
        // The group's write permission must still be there: the client may not have repaired the
        // folder. This has to be checked before the next line takes the permission away.
        QCOMPARE(QFileInfo(VogDB::DefaultFolder()).permissions() & QFileDevice::WriteGroup, QFileDevice::WriteGroup);
        // The folder is closed again before the row is read, because the client has just turned
        // the store away in its open state.
        QCOMPARE(::chmod(QFile::encodeName(VogDB::DefaultFolder()).constData(), 0700), 0);
        QCOMPARE(m_pTask->ReadRow()->getStatus(), int(CRequestInfo::Waiting));
        QCOMPARE(m_pTask->ReadRow()->GetPrintPID(), 0LL);
    }
}

// A QCoreApplication is enough, as the client runs in a process of its own, so this test program
// needs no display.
QTEST_GUILESS_MAIN(TestVogPrinter)
#include "tst_vogprinter.moc"
