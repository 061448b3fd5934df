// Direct print of a template task in the test's own process, with the print
// dialog pressed as a user would: cancelling ends the task as cancelled,
// printing stores the chosen printer for the template and as the batch's
// choice and the queue's PDF shows the report, and the preview choice carries
// the task on as a preview. The dialog offers the scheduler's default queue
// first; the test chooses the other one, and the PDF must come out there.

#include "FixtureServer.h"
#include "GlobalData.h"
#include "PrintObject/Paper.h"
#include "VogDB.h"
#include "VogPrint.h"
#include "dialogs/VXRPrintDialog.h"
#include "printtestutil.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

namespace {

// The template is fetched and laid out before the dialog shows.
const int kDialogWaitMs = 30000;

QString Envelope(const QString& strFixture)
{
    QFile file(VogTest::FixturePath(QStringLiteral("engine/") + strFixture));
    const QString strContent = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"success", true}, {"content", strContent}}).toJson(QJsonDocument::Compact));
}

QString IniPath()
{
    return QDir::homePath() + QStringLiteral("/.vogprint/VogPrint.ini");
}

}  // namespace

class TestDirectPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void templateDialog_data();
    void templateDialog();

private:
    VogTest::FixtureServer m_server;
    PrintTest::CupsQueues m_queues;
};

void TestDirectPrint::initTestCase()
{
    QString strError;
    if (!PrintTest::FindCupsQueues(m_queues, strError))
        QFAIL(qPrintable(strError));
    QVERIFY2(m_server.Start(strError), qPrintable(strError));
    QVERIFY2(m_server.SetAnswer(QStringLiteral("/tpl"), VogTest::FixtureAnswer::Json(Envelope("plain.vxr")), strError),
             qPrintable(strError));
    QVERIFY2(m_server.SetAnswer(QStringLiteral("/data"), VogTest::FixtureAnswer::Json(Envelope("data.json")), strError),
             qPrintable(strError));
}

void TestDirectPrint::init()
{
    QDir(QDir::homePath() + QStringLiteral("/.vogprint")).removeRecursively();
}

// The controller ends the process with a quit, which also ends every later
// event loop (the next case's dialog) until the application's own loop has
// run once: it runs here and ends at once.
void TestDirectPrint::cleanup()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    QString strError;
    QVERIFY2(PrintTest::CancelOwnJobs(strError), qPrintable(strError));
}

void TestDirectPrint::templateDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("errorDesc");
    QTest::newRow("cancel") << "cancel" << int(CRequestInfo::Cancelled) << QStringLiteral("用户取消打印");
    QTest::newRow("print") << "print" << int(CRequestInfo::Completed) << QString();
    QTest::newRow("preview") << "preview" << int(CRequestInfo::Printed) << QString();
}

void TestDirectPrint::templateDialog()
{
    QFETCH(QString, button);
    QFETCH(int, state);
    QFETCH(QString, errorDesc);

    const QString strTaskId = CreateUUID();
    const QString strBatch = CreateUUID();
    const QString strTemplateUrl = m_server.Url(QStringLiteral("tpl"));
    const QString strTitle = QStringLiteral("plain ") + strTaskId.left(8);
    const QJsonObject request{{"title", strTitle},
                              {"fileTypeName", "vxr"},
                              {"mode", 0},
                              {"templateUrl", QJsonObject{{"url", strTemplateUrl}, {"key", "plain-key"}}},
                              {"dataUrl", QJsonObject{{"url", m_server.Url(QStringLiteral("data"))}}}};
    QString strError;
    QVERIFY2(PrintTest::SeedTask(strTaskId, QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)),
                                 strBatch, CRequestInfo::Waiting, strError),
             qPrintable(strError));

    // Presses the dialog's button once it shows, as a user would.
    QPointer<VXRPrintDialog> pSeen;
    bool bPressed = false;
    bool bChosen = false;
    QString strPreselected;
    QTimer watcher;
    watcher.setInterval(20);
    connect(&watcher, &QTimer::timeout, this, [&]() {
        auto* pDialog = qobject_cast<VXRPrintDialog*>(QApplication::activeModalWidget());
        if (!pDialog || pDialog == pSeen)
            return;
        pSeen = pDialog;
        bPressed = true;
        auto* pBox = pDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (button == QLatin1String("print")) {
            bChosen = PrintTest::ChoosePrinter(*pDialog, m_queues.strQueue, &strPreselected);
            QTest::mouseClick(pBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
        else if (button == QLatin1String("preview"))
            QTest::mouseClick(pDialog->findChild<QPushButton*>(QStringLiteral("buttonPrintView")), Qt::LeftButton);
        else
            QTest::mouseClick(pBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    watcher.start();

    const QDateTime printedFrom = QDateTime::currentDateTime();
    auto pPrint = std::make_unique<VogPrint>();
    pPrint->Init(strTaskId);
    QTRY_VERIFY2_WITH_TIMEOUT(bPressed, "the print dialog did not show", kDialogWaitMs);
    if (button == QLatin1String("print")) {
        QCOMPARE(strPreselected, m_queues.strDefaultQueue);
        QVERIFY2(bChosen, qPrintable(m_queues.strQueue + QStringLiteral(" is not offered")));
    }
    QTRY_COMPARE_WITH_TIMEOUT(int(PrintTest::ReadTask(strTaskId)->getStatus()), state, PrintTest::PrintWaitMs());
    const auto pRow = PrintTest::ReadTask(strTaskId);
    QCOMPARE(pRow->GetErrorDesc(), errorDesc);
    QCOMPARE(pRow->GetStartTime().isValid(), true);

    // The chosen printer is kept for the template and as the batch's choice.
    VogDB db;
    QVERIFY(db.Open());
    LocalData stored;
    QVERIFY(db.ReadLocalData(&stored, QStringLiteral("key = ?"), {QStringLiteral("plain-key")}));
    db.Close();
    const bool bPrinted = button == QLatin1String("print");
    QCOMPARE(!stored.getPaperInfo().isEmpty(), bPrinted);
    QCOMPARE(QFile::exists(IniPath()), bPrinted);
    if (bPrinted) {
        Paper paper;
        QVERIFY(paper.Read(stored.getPaperInfo(), true));
        QCOMPARE(paper.getPrinterName(), QPrinterInfo::printerInfo(m_queues.strQueue).makeAndModel());
        const QSettings ini(IniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Print/batch")).toString(), strBatch);
        QCOMPARE(ini.value(QStringLiteral("Print/name")).toString(), m_queues.strQueue);
        QCOMPARE(ini.value(QStringLiteral("Print/grid")).toBool(), true);

        // The report's rows, grouped by city, come out of the chosen queue as text.
        const QStringList rows{QStringLiteral("李四"), QStringLiteral("张三"), QStringLiteral("王五")};
        QVERIFY2(PrintTest::AwaitPrintOnChosenQueue(m_queues, rows, printedFrom, PrintTest::PrintWaitMs(), strError,
                                                    nullptr, strTitle),
                 qPrintable(strError));
    }
}

QTEST_MAIN(TestDirectPrint)
#include "tst_directprint.moc"
