// A print to a queue of the private CUPS through the renderer: done only when
// the queue took its job; otherwise failed with the reason (a queue that
// refuses jobs, one removed after it was chosen, a scheduler nobody answers
// for, a job file that a full disk cuts short or stops before its next
// page), and the queue holds no job of it, as after a cancel before the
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

#include <cups/cups.h>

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
    // "accepting", "refusing", "removed", "unreachable" (no scheduler answers
    // on the socket), or "cancelled": the accepting one, cancelled with the
    // progress line of the first page
    QTest::addColumn<QString>("queue");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QString>("temp");   // the temporary folder: "small" (64 KiB), "full" (no room left), or as it is
    QTest::addColumn<QString>("error");   // a pattern; %1: the queue, %2: the temporary folder; empty: printed

    const QString strFull = QStringLiteral("无法写入打印文件（在 %2 中）：")
                            + QRegularExpression::escape(QString::fromLocal8Bit(std::strerror(ENOSPC)));
    QTest::newRow("accepted") << "accepting" << 2 << QString() << QString();
    QTest::newRow("refused") << "refusing" << 2 << QString() << QStringLiteral("打印机 %1 不接受新的打印任务");
    QTest::newRow("removed after it was chosen") << "removed" << 2 << QString() << QStringLiteral("打印机 %1 不存在");
    QTest::newRow("scheduler unreachable") << "unreachable" << 2 << QString()
                                           << QStringLiteral("无法连接打印机 %1 的打印服务器 %2/none\\.sock");
    // The engine reports neither: the file's end tells the one, the page the
    // engine does not start the other.
    QTest::newRow("job file cut short by a full disk") << "accepting" << 2 << "small" << strFull;
    QTest::newRow("temporary folder full") << "accepting" << 2 << "full" << strFull;
    // Its job would be a blank sheet.
    QTest::newRow("cancelled before the first page") << "cancelled" << 2 << QString() << QStringLiteral("打印已取消");
}

void TestQueueJob::endsAsTheQueueAnswers()
{
    QFETCH(QString, queue);
    QFETCH(int, pageCount);
    QFETCH(QString, temp);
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
    QTemporaryDir tempFolder;
    QVERIFY(tempFolder.isValid());
    VogTest::TestMounts mounts;
    if (!temp.isEmpty())
        QVERIFY2(mounts.SmallDisk(tempFolder.path(), 64 << 10, strError), qPrintable(strError));
    if (temp == QLatin1String("full")) {
        QFile filler(tempFolder.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (filler.write(QByteArray(4096, '\0')) > 0) {
        }
    }
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tempFolder.path()));

    const int nPages = pageCount;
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
    if (queue == QLatin1String("unreachable"))
        cupsSetServer(QFile::encodeName(tempFolder.filePath(QStringLiteral("none.sock"))).constData());
    const bool bPrinted = renderer.paint(&printer, false);
    cupsSetServer(nullptr);   // CUPS_SERVER's again
    // Besides the filler and the key file of the store's semaphore (qipc_…).
    QStringList left = QDir(tempFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeOne(QStringLiteral("filler"));
    left = left.filter(QRegularExpression(QStringLiteral("^(?!qipc_)")));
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
    const QString strPattern = QString(error)
                                   .replace(QLatin1String("%1"), strQueue)
                                   .replace(QLatin1String("%2"), QRegularExpression::escape(tempFolder.path()));
    const QRegularExpression expected(QRegularExpression::anchoredPattern(strPattern));
    QVERIFY2(expected.match(renderer.getLastError()).hasMatch(), qPrintable(renderer.getLastError()));
    QCOMPARE(PrintTest::LastJobId(m_queues.strQueue), nLastJob);
}

QTEST_MAIN(TestQueueJob)
#include "tst_queuejob.moc"
