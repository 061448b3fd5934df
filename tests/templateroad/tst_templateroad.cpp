// The template road end to end: the real vogPrinter over a task row and the
// fixture report server in load-only mode, and a template report run through
// engine, transformer and renderer into a PDF read back as a person sees it.

#include "CRequestInfo.h"
#include "FixtureServer.h"
#include "VogDB.h"
#include "clienttask.h"
#include "enginetestutil.h"
#include "reportpdf.h"
#include "rendertestutil.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using ClientTest::ClientTask;
using VogTest::FixtureAnswer;
using VogTest::FixturePath;

namespace {

// A file that cannot be opened gives an empty string and no failure here, so a wrong fixture path
// shows up only in the checks that follow.
QString FileText(const QString& strRelative)
{
    QFile file(FixturePath(strRelative));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QJsonObject Source(const QString& strUrl, int nUrlType)
{
    return QJsonObject{{"url", strUrl}, {"urlType", nUrlType}};
}

// Pixels of the page near the colour.
int CountNear(const QImage& image, const QColor& color)
{
    // A null image has no pixels and gives 0, so a caller that expects 0 must check the image
    // first.
    int nCount = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            nCount += RenderTest::NearColor(image.pixelColor(x, y), color, 30) ? 1 : 0;
    return nCount;
}

}  // namespace

// Two kinds of case share this class. loadOnlyEnds and scriptTimeLimit run the client as a process
// of its own through ClientTask and check the task row or the day log it leaves; groupTotalsInPdf
// and templateBackgrounds render within the test process through RenderFixture and read the PDF
// back.
class TestTemplateRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadOnlyEnds_data();
    void loadOnlyEnds();
    void scriptTimeLimit_data();
    void scriptTimeLimit();
    void groupTotalsInPdf();
    void templateBackgrounds();

private:
    // strPdf is an output: it receives the path of the PDF, even when the run fails.
    bool RenderFixture(const QString& strTemplate, const QString& strData, QString& strPdf);

    QTemporaryDir m_dir;
};

void TestTemplateRoad::initTestCase()
{
    // Runs once before the first case, since the renderer needs a task store.
    RenderTest::InitStore();
}

void TestTemplateRoad::loadOnlyEnds_data()
{
    QTest::addColumn<QString>("templatePath");   // on the fixture server
    QTest::addColumn<int>("templateUrlType");
    QTest::addColumn<int>("dataUrlType");
    QTest::addColumn<bool>("inlineData");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("errorDesc");      // start of the text; "%1": the server's address

    // Shared by both local-file rows. The test compares only the start of the description, so
    // whatever follows this colon is left open.
    const QString strLocal = "，不能读取本地文件（urlType=1）：";
    QTest::newRow("laid out") << "tpl" << 0 << 0 << false << int(CRequestInfo::Completed) << QString();
    QTest::newRow("template answers 404")
        << "missing" << 0 << 0 << false << int(CRequestInfo::Failed)
        << "加载模板文件失败。\r\n错误信息：HTTP请求出错，方法（ GET ）地址（ %1missing ）错误码（ 404 ）";
    // The address is the same as in the first row; only the URL type differs, so the type alone
    // causes the refusal.
    QTest::newRow("template from a local file") << "tpl" << 1 << 0 << false << int(CRequestInfo::Failed)
                                                << "网页打印任务只能从 http 或 https 地址读取模板" + strLocal;
    QTest::newRow("data from a local file") << "tpl" << 0 << 1 << false << int(CRequestInfo::Failed)
                                            << "网页打印任务只能从 http 或 https 地址读取数据" + strLocal;
    // The data address is the one refused in the row above. With the dataset in the request
    // itself, the task completes all the same.
    QTest::newRow("inline data beside a local data address")
        << "tpl" << 0 << 1 << true << int(CRequestInfo::Completed) << QString();
}

// Load only: the task is paged, ends done (or keeps its failure) and the
// process ends by itself with exit code 0.
void TestTemplateRoad::loadOnlyEnds()
{
    QFETCH(QString, templatePath);
    QFETCH(int, templateUrlType);
    QFETCH(int, dataUrlType);
    QFETCH(bool, inlineData);
    QFETCH(int, state);
    QFETCH(QString, errorDesc);

    VogTest::FixtureServer server;
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));
    // Used in two forms: wrapped in an envelope as the server's answer, and bare as the request's
    // dataset.
    const QString strData = FileText("groups/sales.json");
    QVERIFY2(server.SetAnswer("/tpl", FixtureAnswer::Json(EngineTest::Envelope(FileText("groups/grouped.vxr"))),
                              strError),
             qPrintable(strError));
    QVERIFY2(server.SetAnswer("/data", FixtureAnswer::Json(EngineTest::Envelope(strData)), strError),
             qPrintable(strError));
    // All three answers are set for each row; templatePath decides whether the client asks for
    // this one.
    QVERIFY2(server.SetAnswer("/missing", FixtureAnswer::Status(404, "no such template"), strError),
             qPrintable(strError));

    QJsonObject request{{"title", "Sales"},
                        {"fileTypeName", "vxr"},
                        {"mode", 2},
                        {"templateUrl", Source(server.Url(templatePath), templateUrlType)},
                        {"dataUrl", Source(server.Url("data"), dataUrlType)}};
    if (inlineData)
        request.insert("dataset", QJsonDocument::fromJson(strData.toUtf8()).object());
    ClientTask task;
    QVERIFY2(task.Seed(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)), strError),
             qPrintable(strError));
    qint64 nPid = 0;
    QVERIFY2(task.Run(nPid, strError), qPrintable(strError));

    const auto pRow = task.ReadRow();
    QCOMPARE(pRow->getStatus(), state);
    // Both times are checked for the failing rows too: a task that fails still has to get its
    // start and end time.
    QVERIFY(pRow->GetStartTime().isValid());
    QVERIFY(pRow->getEndTime().isValid());
    // arg() on a text without a place marker would print a warning, hence the test for "%1".
    const QString strExpected = errorDesc.contains("%1") ? errorDesc.arg(server.BaseUrl()) : errorDesc;
    QVERIFY2(pRow->GetErrorDesc().startsWith(strExpected), qPrintable(pRow->GetErrorDesc()));
    // Every text starts with an empty string, so the check above proves nothing for completed
    // rows. This one makes them require an empty description.
    QCOMPARE(pRow->GetErrorDesc().isEmpty(), strExpected.isEmpty());
}

void TestTemplateRoad::scriptTimeLimit_data()
{
    QTest::addColumn<QString>("setting");   // the value in VogPrint.ini; empty: no file
    QTest::addColumn<int>("seconds");

    QTest::newRow("no settings file") << QString() << 30;
    QTest::newRow("seven seconds") << "7" << 7;
    // Zero and text that is no number must both give the same 30 seconds as having no file.
    QTest::newRow("zero") << "0" << 30;
    QTest::newRow("no number") << "soon" << 30;
}

// The engine's limit on one script comes from the user's settings file.
void TestTemplateRoad::scriptTimeLimit()
{
    QFETCH(QString, setting);
    QFETCH(int, seconds);

    const QString strIni = QDir::home().filePath(".vogprint/VogPrint.ini");
    // Clears what an earlier row may have left when it failed before its own clean-up. The file
    // under HOME is really deleted, so the tests need a HOME of their own.
    QFile::remove(strIni);
    if (!setting.isEmpty()) {
        QDir::home().mkpath(".vogprint");
        // Leaving this block closes the file and flushes it, so the client started below finds the
        // whole setting.
        QFile ini(strIni);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Engine]\nscriptTimeLimit=" + setting.toUtf8() + "\n");
    }
    // Three rows expect the same 30 seconds, so without this a line from an earlier run could
    // satisfy the check.
    ClientTest::RemoveDayLog();
    ClientTask task;
    QString strError;
    // An unknown mode ends the client right after its start-up.
    const QString strRequest = "{\"mode\":3,\"fileTypeName\":\"vxr\",\"templateUrl\":{\"url\":\"http://127.0.0.1:9/t\"}}";
    QVERIFY2(task.Seed(strRequest, strError), qPrintable(strError));
    qint64 nPid = 0;
    QVERIFY2(task.Run(nPid, strError), qPrintable(strError));
    // Removed ahead of the log check, which returns from the function when it fails.
    QFile::remove(strIni);
    const QString strLog = ClientTest::DayLog();
    // The row with 7 looks for "脚本运行时限：7 秒".
    QVERIFY2(strLog.contains(QString("脚本运行时限：%1 秒").arg(seconds)), qPrintable(strLog));
}

bool TestTemplateRoad::RenderFixture(const QString& strTemplate, const QString& strData, QString& strPdf)
{
    const QDir dir(qEnvironmentVariable("VOG_SCREENSHOT_DIR", m_dir.path()));
    dir.mkpath(".");
    // Named after the template alone: "groups/grouped.vxr" gives "templateroad-grouped.pdf".
    // Templates with equal base names in different folders would overwrite each other's PDF.
    strPdf = dir.filePath("templateroad-" + QFileInfo(strTemplate).completeBaseName() + ".pdf");
    ReportPdf::Figures figures;
    QString strError;
    const bool bOk = ReportPdf::Run(FixturePath(strTemplate), FixturePath(strData), strPdf, figures, strError);
    // The callers' QVERIFY shows only the failed expression, so the reason is logged here.
    if (!bOk)
        qWarning().noquote() << strError;
    return bOk;
}

// The check a reviewer runs: every group's total is printed.
void TestTemplateRoad::groupTotalsInPdf()
{
    QString strPdf;
    QVERIFY(RenderFixture("groups/grouped.vxr", "groups/sales.json", strPdf));
    // A single page also means that the text of page 1 read below is the whole report.
    QCOMPARE(RenderTest::PdfPageCount(strPdf), 1);
    const QString strText = RenderTest::PdfText(strPdf, 1);
    // The totals add up level by level: 60 + 10 = 70 with n 3 + 2 = 5, 10 + 600 = 610 with n 4 + 3
    // = 7, and 70 + 610 = 680. Two cities share the total 10.0, and only n tells them apart.
    for (const char* szTotal : {"CityTotal=60.0 n=3.0", "CityTotal=10.0 n=2.0", "RegionTotal=70.0 n=5.0",
                                "CityTotal=10.0 n=4.0", "CityTotal=600.0 n=3.0", "RegionTotal=610.0 n=7.0",
                                "ReportTotal=680.0"})
        QVERIFY2(strText.contains(szTotal), qPrintable(szTotal + QString(" not in:\n") + strText));
}

// Template colours carry no presence byte: an opaque background (BackStyle 1)
// is drawn, a transparent one (0) is not.
void TestTemplateRoad::templateBackgrounds()
{
    QString strPdf;
    QVERIFY(RenderFixture("templateroad/background.vxr", "engine/data.json", strPdf));
    const QImage page = RenderTest::PdfRaster(strPdf, 1);
    QVERIFY(!page.isNull());
    // Saved before the colour checks, so the picture is there when one fails. replace() changes
    // its string in place, hence the copy.
    page.save(QString(strPdf).replace(".pdf", ".png"));
    QVERIFY2(CountNear(page, Qt::red) > 1000, "the opaque detail band is not drawn");
    QVERIFY2(CountNear(page, Qt::blue) > 1000, "the opaque box is not drawn");
    // Not one pixel may come near green, whereas the drawn colours must each cover more than 1000.
    QCOMPARE(CountNear(page, Qt::green), 0);
}

// Also creates the GUI application that ReportPdf::Run needs.
QTEST_MAIN(TestTemplateRoad)
#include "tst_templateroad.moc"
