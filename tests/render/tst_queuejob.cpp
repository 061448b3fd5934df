// A print to a queue of the private CUPS through the renderer: done only when
// the queue took its job; otherwise failed with the reason (a queue that
// refuses jobs, one removed after it was chosen, a job file cut short by a
// full disk), and the queue holds no job of it, as after a cancel before the
// first page. The job's own file is gone however the print ends.

#include "PrintObject/PrintReport.h"
#include "dialogs/PrintInfoDialog.h"
#include "measuredrun.h"
#include "render/service/PrintRenderService.h"
#include "printtestutil.h"
#include "rendertestutil.h"
#include "testmounts.h"
#include "testsupport.h"

#include <QDir>
#include <QPrinter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace RenderTest;

class TestQueueJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void endsAsTheQueueAnswers_data();
    void endsAsTheQueueAnswers();

private:
    // Runs lpadmin on the private scheduler; false with its output.
    static bool Admin(const QStringList& arguments, QString& strError);

    PrintTest::CupsQueues m_queues;
    // Pictures of noise, which no compression makes smaller: 90 KB a page.
    QImage m_noise{300, 300, QImage::Format_RGB32};
};

void TestQueueJob::initTestCase()
{
    QString strError;
    QVERIFY2(PrintTest::FindCupsQueues(m_queues, strError), qPrintable(strError));
    for (int y = 0; y < m_noise.height(); ++y) {
        for (int x = 0; x < m_noise.width(); ++x)
            m_noise.setPixel(x, y, QRandomGenerator::global()->generate());
    }
}

bool TestQueueJob::Admin(const QStringList& arguments, QString& strError)
{
    VogTest::MeasuredRun run;
    if (!VogTest::RunMeasured(QStringLiteral("/usr/sbin/lpadmin"), arguments, QProcessEnvironment::systemEnvironment(),
                              VogTest::HungProgramMs(), run, strError))
        return false;
    if (run.ExitedCleanly())
        return true;
    strError = QStringLiteral("lpadmin %1 %2").arg(arguments.join(QLatin1Char(' ')), run.Describe());
    return false;
}

void TestQueueJob::endsAsTheQueueAnswers_data()
{
    // "accepting", "refusing", "removed", or "cancelled": the accepting one,
    // cancelled with the progress line of the first page
    QTest::addColumn<QString>("queue");
    QTest::addColumn<qint64>("tempBytes");   // room of the temporary folder; 0: as it is
    QTest::addColumn<QString>("error");   // a pattern; %1: the queue; empty: printed

    QTest::newRow("accepted") << "accepting" << qint64(0) << QString();
    QTest::newRow("refused") << "refusing" << qint64(0) << QStringLiteral("打印机 %1 不接受新的打印任务");
    QTest::newRow("removed after it was chosen") << "removed" << qint64(0) << QStringLiteral("打印机 %1 不存在");
    QTest::newRow("job file cut short by a full disk")
        << "accepting" << qint64(64 << 10)
        << QStringLiteral("无法写入打印文件：.*/vogprint-job-\\w+\\.pdf：") + QRegularExpression::escape(
               QString::fromLocal8Bit(std::strerror(ENOSPC)));
    // Its job would be a blank sheet.
    QTest::newRow("cancelled before the first page") << "cancelled" << qint64(0) << QStringLiteral("打印已取消");
}

void TestQueueJob::endsAsTheQueueAnswers()
{
    QFETCH(QString, queue);
    QFETCH(qint64, tempBytes);
    QFETCH(QString, error);
    const PrintTest::OwnJobsCancelled jobsCancelled;
    QString strError;

    QString strQueue = queue == QLatin1String("refusing") ? m_queues.strRejectingQueue : m_queues.strQueue;
    if (queue == QLatin1String("removed")) {
        strQueue = QStringLiteral("vogremoved%1").arg(QCoreApplication::applicationPid());
        QVERIFY2(Admin({"-p", strQueue, "-E", "-v", "cups-pdf:/vogremoved", "-P",
                        "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"},
                       strError),
                 qPrintable(strError));
    }
    QPrinter printer;
    printer.setPrinterName(strQueue);
    QVERIFY2(printer.outputFormat() == QPrinter::NativeFormat && printer.printerName() == strQueue,
             qPrintable(QStringLiteral("the print queue %1 is not offered").arg(strQueue)));
    if (queue == QLatin1String("removed"))
        QVERIFY2(Admin({"-x", strQueue}, strError), qPrintable(strError));

    // The job's file goes to a temporary folder of the case's own.
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    VogTest::TestMounts mounts;
    if (tempBytes > 0)
        QVERIFY2(mounts.SmallDisk(temp.path(), tempBytes, strError), qPrintable(strError));
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));

    const int nPages = 2;
    const QString strMark = QStringLiteral("queued%1").arg(QDateTime::currentMSecsSinceEpoch());
    QVector<std::shared_ptr<Page>> pages;
    for (int i = 1; i <= nPages; ++i) {
        pages << PageOf({MakeText(QStringLiteral("%1 page %2").arg(strMark).arg(i), QRect(80, 40, 400, 30)),
                         MakeImage(&m_noise, QRect(80, 100, 300, 300))});
    }
    PrintRenderService renderer;
    SetUpRenderer(renderer, ReportOf(pages), nPages);
    const auto pProgress = std::make_shared<PrintInfoDialog>();
    if (queue == QLatin1String("cancelled")) {
        pProgress->show();
        renderer.setPrintInfoDlg(pProgress);
        auto* pCancel = pProgress->findChild<QPushButton*>(QStringLiteral("pushButtonCancel"));
        QMetaObject::invokeMethod(
            pCancel, [pCancel]() { QTest::mouseClick(pCancel, Qt::LeftButton); }, Qt::QueuedConnection);
    }
    const int nLastJob = PrintTest::LastJobId(m_queues.strQueue);
    const QDateTime printedFrom = QDateTime::currentDateTime();
    const bool bPrinted = renderer.paint(&printer, false);
    const QStringList left = QDir(temp.path()).entryList({QStringLiteral("vogprint-job-*")}, QDir::AllEntries | QDir::Hidden);
    qputenv("TMPDIR", savedTemp);

    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("job files left behind: ") + left.join(", ")));
    if (error.isEmpty()) {
        QVERIFY2(bPrinted, qPrintable(renderer.getLastError()));
        QVERIFY2(PrintTest::AwaitPrintOnChosenQueue(m_queues, {strMark + QStringLiteral(" page 1")}, printedFrom,
                                                    PrintTest::PrintWaitMs(), strError),
                 qPrintable(strError));
        return;
    }
    QVERIFY(!bPrinted);
    const QRegularExpression expected(QRegularExpression::anchoredPattern(error.arg(strQueue)));
    QVERIFY2(expected.match(renderer.getLastError()).hasMatch(), qPrintable(renderer.getLastError()));
    QCOMPARE(PrintTest::LastJobId(m_queues.strQueue), nLastJob);
}

QTEST_MAIN(TestQueueJob)
#include "tst_queuejob.moc"
