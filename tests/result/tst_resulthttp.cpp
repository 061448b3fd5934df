// Downloading and reading a result from the fixture report server: progress,
// the one failure event, and the debug copy of the downloaded text.

#include "FixtureServer.h"
#include "GlobalData.h"
#include "Manager/CMetaStructResMgr.h"
#include "VxEvents.h"
#include "result/ReadXml.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Sent as the request's authId; notAResult checks that it does not show up in the error text,
// where *** stands instead.
const char* const kSecret = "s3cret-auth";

QByteArray FixtureBytes(const QString& strName)
{
    QFile file(VogTest::FixturePath(QStringLiteral("result/") + strName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The server's answer: the result zlib-compressed and hex-encoded in an envelope.
QString Envelope(const QByteArray& xml)
{
    // Those four bytes hold the uncompressed size, which the envelope carries in UZL instead.
    const QByteArray compressed = qCompress(xml).mid(4);   // without Qt's size prefix
    // ZL counts compressed bytes, not hex digits: 10 compressed bytes give ZL 10 and 20 characters
    // in D. Each arg fills the lowest marker left, so the order of the three calls matters.
    return QStringLiteral("<R><UZL>%1</UZL><ZL>%2</ZL><D>%3</D></R>")
        .arg(xml.size())
        .arg(compressed.size())
        .arg(QString::fromLatin1(compressed.toHex().toUpper()));
}

// Lies in the home folder the process sees. init deletes this file and noDebugFolder the whole
// folder around it.
QString DebugCopyPath()
{
    return QDir::homePath() + QStringLiteral("/.vogprint/metastruct.txt");
}

}  // namespace

// The tests talk to the one server started in initTestCase. init clears its answers and its
// recorded requests before each of them, so a test sets its own answer first and may then count
// requests from zero.
class TestResultHttp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void downloadAndRead();
    void downloadFails();
    void notAResult();
    void noDebugFolder();
    void withoutRootOrRequest();

private:
    CRemoteReqConf::CReportRequest Request() const;

    VogTest::FixtureServer m_server;
};

void TestResultHttp::initTestCase()
{
    globalData.minLogLevel = QtWarningMsg;
    QString strError;
    QVERIFY2(m_server.Start(strError), qPrintable(strError));
}

// QTest calls this before each test function. The folder is made again because noDebugFolder
// removes it, and the old copy is deleted so that a check for the file tells about the current
// test alone.
void TestResultHttp::init()
{
    QString strError;
    QVERIFY2(m_server.ClearAnswers(strError), qPrintable(strError));
    m_server.ClearRequests();
    QDir(QDir::homePath()).mkpath(QStringLiteral(".vogprint"));
    QFile::remove(DebugCopyPath());
}

// The port is known only once the server has started, so the request is put together for each
// test. The context root ctx leads to the path /ctx/qjServlet that the answers are set for.
CRemoteReqConf::CReportRequest TestResultHttp::Request() const
{
    CRemoteReqConf::CReportRequest request;
    request.server.ip = QStringLiteral("127.0.0.1");
    request.server.port = m_server.Port();
    request.server.webContextRoot = QStringLiteral("ctx");
    request.authId = QString::fromLatin1(kSecret);
    request.fileName = QStringLiteral("r.rsx");
    return request;
}

void TestResultHttp::downloadAndRead()
{
    const QByteArray xml = FixtureBytes(QStringLiteral("workbook.xml"));
    QString strError;
    QVERIFY2(m_server.SetAnswer(QStringLiteral("/ctx/qjServlet"),
                                VogTest::FixtureAnswer::Status(200, Envelope(xml), QStringLiteral("text/xml")), strError),
             qPrintable(strError));
    QSignalSpy pace(VxEvents::get(), &VxEvents::CompletePace);
    QSignalSpy done(VxEvents::get(), &VxEvents::FirstPageComplete);
    CExcelRptMeta meta;
    CRemoteReqConf::CReportRequest request = Request();
    ReadXml reader;
    QVERIFY2(reader.ReadXmlFromHttp(&meta, &request), qPrintable(reader.GetLastError()));

    QCOMPARE(done.count(), 0);   // success is reported by the pager, not here
    // One step for the download, one for the reading and at least one more while the rows come in.
    QVERIFY(pace.count() >= 3);
    QCOMPARE(pace.at(0).at(0).toString(), QStringLiteral("下载数据中，请稍候..."));
    QCOMPARE(pace.at(0).at(1).toInt(), 10);
    QCOMPARE(pace.at(1).at(0).toString(), QStringLiteral("读取数据中，请稍候..."));
    QCOMPARE(pace.at(1).at(1).toInt(), 20);
    QCOMPARE(pace.last().at(1).toInt(), 70);   // the last body row of the second sheet

    // The text held by the model must equal the fixture, which proves the way through zlib and hex
    // and back.
    QCOMPARE(meta.getMetaSturct(), QString::fromUtf8(xml));
    QCOMPARE(meta.GetCurReportResult()->GetSheets()->size(), 2);
    QCOMPARE(m_server.Requests().size(), 1);
    QCOMPARE(m_server.Requests().at(0).path, QStringLiteral("/ctx/qjServlet"));

    QFile copy(DebugCopyPath());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), xml);
    // No read or write bit for group or others may be set on the copy, since it holds the whole
    // result.
    QCOMPARE(copy.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                   | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QVERIFY(copy.permissions() & QFileDevice::ReadOwner);
}

// A failed download must give exactly one FirstPageComplete with a null pointer, the code 8 and
// the text kept by the source manager. The single progress event shows that the reading step was
// not reached.
void TestResultHttp::downloadFails()
{
    QString strError;
    QVERIFY2(m_server.SetAnswer(QStringLiteral("/ctx/qjServlet"), VogTest::FixtureAnswer::Status(500, "boom"), strError),
             qPrintable(strError));
    QSignalSpy pace(VxEvents::get(), &VxEvents::CompletePace);
    QSignalSpy done(VxEvents::get(), &VxEvents::FirstPageComplete);
    CExcelRptMeta meta;
    CRemoteReqConf::CReportRequest request = Request();
    ReadXml reader;
    QVERIFY(!reader.ReadXmlFromHttp(&meta, &request));
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).value<void*>(), static_cast<void*>(nullptr));
    QCOMPARE(done.at(0).at(1).toInt(), 8);
    QCOMPARE(done.at(0).at(2).toString(), meta.GetMetaStructSrcMgr()->GetLastError());
    QVERIFY(!done.at(0).at(2).toString().isEmpty());
    QCOMPARE(pace.count(), 1);
    QVERIFY(!QFile::exists(DebugCopyPath()));
}

void TestResultHttp::notAResult()
{
    QString strError;
    QVERIFY2(m_server.SetAnswer(QStringLiteral("/ctx/qjServlet"),
                                VogTest::FixtureAnswer::Status(200, Envelope(FixtureBytes(QStringLiteral("notresult.xml"))),
                                                               QStringLiteral("text/xml")),
                                strError),
             qPrintable(strError));
    QSignalSpy done(VxEvents::get(), &VxEvents::FirstPageComplete);
    CExcelRptMeta meta;
    CRemoteReqConf::CReportRequest request = Request();
    ReadXml reader;
    QVERIFY(!reader.ReadXmlFromHttp(&meta, &request));
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(1).toInt(), 8);
    const QString strInfo = done.at(0).at(2).toString();
    // BaseUrl is followed directly by the context root, so it has to end with a slash.
    const QString strPrefix = QStringLiteral("加载中间结果失败! 错误信息：不是中间结果文件， 请求地址：%1ctx/qjServlet?")
                                  .arg(m_server.BaseUrl());
    QVERIFY2(strInfo.startsWith(strPrefix), qPrintable(strInfo));
    // The ampersands on both sides show that only the value is masked and the parameters around it
    // stay.
    QVERIFY2(strInfo.contains(QStringLiteral("&authId=***&")), qPrintable(strInfo));
    QVERIFY(!strInfo.contains(QString::fromLatin1(kSecret)));
    QVERIFY(QFile::exists(DebugCopyPath()));   // written before the text is read
}

void TestResultHttp::noDebugFolder()
{
    // init has just made the folder. Without it there is no debug copy, yet the read must still
    // succeed.
    QDir(QDir::homePath() + QStringLiteral("/.vogprint")).removeRecursively();
    QString strError;
    QVERIFY2(m_server.SetAnswer(QStringLiteral("/ctx/qjServlet"),
                                VogTest::FixtureAnswer::Status(200, Envelope(FixtureBytes(QStringLiteral("options.xml"))),
                                                               QStringLiteral("text/xml")),
                                strError),
             qPrintable(strError));
    CExcelRptMeta meta;
    CRemoteReqConf::CReportRequest request = Request();
    ReadXml reader;
    QVERIFY2(reader.ReadXmlFromHttp(&meta, &request), qPrintable(reader.GetLastError()));
    QCOMPARE(static_cast<int>(meta.GetExcelReportOption()->GetMode()), 40);
    QVERIFY(!QFile::exists(DebugCopyPath()));   // the folder is not made
}

void TestResultHttp::withoutRootOrRequest()
{
    QSignalSpy pace(VxEvents::get(), &VxEvents::CompletePace);
    QSignalSpy done(VxEvents::get(), &VxEvents::FirstPageComplete);
    ReadXml reader;
    CRemoteReqConf::CReportRequest request = Request();
    // A missing root is refused before any progress event or request.
    QVERIFY(!reader.ReadXmlFromHttp(nullptr, &request));
    QCOMPARE(pace.count(), 0);
    QCOMPARE(m_server.Requests().size(), 0);

    // Without a request nothing is downloaded and the text held (none) is read.
    CExcelRptMeta meta;
    QVERIFY(!reader.ReadXmlFromHttp(&meta, nullptr));
    QCOMPARE(m_server.Requests().size(), 0);
    // The spy has watched both calls, so the missing root sent no event and the unreadable text
    // sent one.
    QCOMPARE(done.count(), 1);
    QVERIFY(done.at(0).at(2).toString().startsWith(QStringLiteral("加载中间结果失败! 错误信息：不是中间结果文件")));
}

QTEST_GUILESS_MAIN(TestResultHttp)
#include "tst_resulthttp.moc"
