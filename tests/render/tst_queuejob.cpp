// A print to a queue of the private CUPS through the renderer: done only when
// the queue took its job whole (to a queue, a user's instance of it, a raw
// queue whose printer gets the very pages); otherwise failed with the reason
// (a queue that refuses jobs, one removed after it was chosen, a scheduler
// nobody answers for, a job file that a full disk cuts short or stops before
// its next page), and the queue holds no job of it, as after a cancel before
// the first page. Behind a gate in front of the scheduler: a job whose upload
// stalls while it is written, or that a scheduler refuses as too large as it
// stops reading, fails with what happened and is cancelled; one whose answer
// was lost is done as its state says, or told unconfirmed when its state
// cannot be asked. The job's own file is gone however the print ends. A
// queue that asks for a password has it asked in a window, as the print
// support asks it, while the upload waits: the print goes on once it is
// given, is asked again when it is wrong, and ends cancelled when the window is.

#include "PrintObject/PrintReport.h"
#include "dialogs/PrintInfoDialog.h"
#include "NetworkLimits.h"
#include "measuredrun.h"
#include "privatescheduler.h"
#include "render/service/PrintRenderService.h"
#include "printtestutil.h"
#include "rendertestutil.h"
#include "schedulergate.h"
#include "testmounts.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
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
    void asksForThePassword_data();
    void asksForThePassword();

private:
    // Runs lpadmin on the private scheduler; false with its output.
    static bool Admin(const QStringList& arguments, QString& strError);

    PrintTest::CupsQueues m_queues;
    // Pictures of noise, which no compression makes small: each page's its
    // own, as a picture on several pages is written once.
    std::vector<QImage> m_noise;
};

namespace {

// A scheduler that stops answering is given up after this silence, which
// the cases that stall wait out; the private scheduler answers in far less.
const int kSilenceSeconds = 4;

}  // namespace

void TestQueueJob::initTestCase()
{
    QString strError;
    QVERIFY2(PrintTest::FindCupsQueues(m_queues, strError), qPrintable(strError));
    // Read once a process.
    QSettings(QDir::homePath() + QStringLiteral("/.vogprint/VogPrint.ini"), QSettings::IniFormat)
        .setValue(QStringLiteral("Network/silenceSeconds"), kSilenceSeconds);
    QCOMPARE(NetworkLimits::Current().nSilenceSeconds, kSilenceSeconds);
    // The user's instance of the queue (lpoptions, which libcups reads from the HOME).
    QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/.cups")));
    QFile lpoptions(QDir::homePath() + QStringLiteral("/.cups/lpoptions"));
    QVERIFY(lpoptions.open(QIODevice::WriteOnly));
    lpoptions.write(QStringLiteral("Dest %1/mine copies=1\n").arg(m_queues.strQueue).toUtf8());
    lpoptions.close();
    for (int i = 0; i < 14; ++i) {
        QImage noise(300, 300, QImage::Format_RGB32);
        // Each line at once: a line of RGB32 holds its pixels and nothing
        // else, each opaque (0xffRRGGBB).
        for (int y = 0; y < noise.height(); ++y) {
            auto* pLine = reinterpret_cast<quint32*>(noise.scanLine(y));
            QRandomGenerator::global()->fillRange(pLine, noise.width());
            for (int x = 0; x < noise.width(); ++x)
                pLine[x] |= 0xff000000u;
        }
        m_noise.push_back(noise);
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
    // "accepting", "instance" (the user's of the accepting one), "raw",
    // "refusing", "removed", "unreachable" (no scheduler answers on the
    // socket), "small" (a scheduler of the case's own that takes no request
    // larger than 16 KiB), or "cancelled": the accepting one, cancelled with
    // the progress line of the first page
    QTest::addColumn<QString>("queue");
    QTest::addColumn<int>("pageCount");   // each with a picture of noise of its own
    QTest::addColumn<QString>("temp");   // the temporary folder: "small" (64 KiB), "full" (no room left), or as it is
    QTest::addColumn<QStringList>("gate");   // what a gate before the scheduler does (SchedulerGate); none: no gate
    // A pattern; %1: the queue (or instance) chosen, %2: the temporary folder, %3: the scheduler, %5: the
    // queue that holds the job (an instance's own); empty: printed.
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("jobState");   // of the one job the print left; empty: it left none

    const QString strFull = QStringLiteral("无法写入打印文件（在 %2 中）：")
                            + QRegularExpression::escape(QString::fromLocal8Bit(std::strerror(ENOSPC)));
    const QString strSilent = QStringLiteral("打印机 %1 的打印服务器 %3 在 %4 秒内没有应答")
                                  .replace(QLatin1String("%4"), QString::number(kSilenceSeconds));
    const QString strDropped = QStringLiteral("打印机 %1 的打印服务器 %3 断开了连接");
    const QStringList none;
    QTest::newRow("accepted") << "accepting" << 2 << QString() << none << QString() << "completed";
    QTest::newRow("to the user's instance") << "instance" << 2 << QString() << none << QString() << "completed";
    QTest::newRow("to a raw queue") << "raw" << 8 << QString() << none << QString() << "completed";
    QTest::newRow("refused") << "refusing" << 2 << QString() << none << QStringLiteral("打印机 %1 不接受新的打印任务")
                             << QString();
    QTest::newRow("removed after it was chosen") << "removed" << 2 << QString() << none
                                                 << QStringLiteral("打印机 %1 不存在") << QString();
    QTest::newRow("scheduler unreachable") << "unreachable" << 2 << QString() << none
                                           << QStringLiteral("无法连接打印机 %1 的打印服务器 %3") << QString();
    // The engine reports neither: the file's end tells the one, the page the
    // engine does not start the other.
    QTest::newRow("job file cut short by a full disk") << "accepting" << 2 << "small" << none << strFull << QString();
    QTest::newRow("temporary folder full") << "accepting" << 2 << "full" << none << strFull << QString();
    // Its job would be a blank sheet.
    QTest::newRow("cancelled before the first page") << "cancelled" << 2 << QString() << none
                                                     << QStringLiteral("打印已取消") << QString();
    // More than the socket holds: the writing itself waits, not the answer.
    QTest::newRow("upload stalled while it is written") << "accepting" << 14 << QString()
                                                        << QStringList{"stall", "send-document"} << strSilent
                                                        << "canceled";
    QTest::newRow("upload dropped") << "accepting" << 2 << QString() << QStringList{"drop", "send-document"}
                                    << strDropped << "canceled";
    // libcups keeps no error of its own for an answer that is no HTTP, only
    // the link's failed state: no answer came, whatever it last heard.
    QTest::newRow("answered by a program that is no scheduler")
        << "accepting" << 2 << QString() << QStringList{"garble", "create-job"} << strDropped << QString();
    // The scheduler answers 413 and stops reading; its answer is what happened.
    QTest::newRow("larger than the scheduler takes") << "small" << 2 << QString() << none
                                                     << QStringLiteral("打印文档超过了打印机 %1 的打印服务器 %3 接受的大小")
                                                     << "canceled";
    QTest::newRow("answer to the upload lost") << "accepting" << 2 << QString()
                                               << QStringList{"lose-answer", "send-document"} << QString()
                                               << "completed";
    const QString strUnconfirmed = QStringLiteral("无法确定打印机 %1 的作业 \\d+ 是否收到了完整的文档：%4；询问作业状态时，%4。"
                                                  "重新打印之前，请先查看该打印机的队列（lpstat -W all -o %5）")
                                       .replace(QLatin1String("%4"), strDropped);
    const QStringList answerLostUnasked{"lose-answer", "send-document", "drop", "get-job-attributes"};
    QTest::newRow("answer lost, the job's state not to be asked")
        << "accepting" << 2 << QString() << answerLostUnasked << strUnconfirmed << "completed";
    // The queue's jobs are listed under the queue's name, never the instance's.
    QTest::newRow("answer lost, the job's state not to be asked, to the user's instance")
        << "instance" << 2 << QString() << answerLostUnasked << strUnconfirmed << "completed";
}

void TestQueueJob::endsAsTheQueueAnswers()
{
    QFETCH(QString, queue);
    QFETCH(int, pageCount);
    QFETCH(QString, temp);
    QFETCH(QStringList, gate);
    QFETCH(QString, error);
    QFETCH(QString, jobState);
    const PrintTest::OwnJobsCancelled jobsCancelled;
    QString strError;

    // The scheduler the case prints to, set before the printer is made.
    VogTest::PrivateScheduler smallScheduler;
    PrintTest::SchedulerGate schedulerGate;
    QTemporaryDir nowhere;
    QByteArray scheduler;
    if (queue == QLatin1String("small")) {
        QVERIFY2(smallScheduler.Start(VogTest::PrivateScheduler::Queues::TestQueues, strError, 16 << 10),
                 qPrintable(strError));
        scheduler = QFile::encodeName(smallScheduler.Server());
    } else if (queue == QLatin1String("unreachable")) {
        scheduler = QFile::encodeName(nowhere.filePath(QStringLiteral("none.sock")));
    }
    if (!gate.isEmpty()) {
        QVERIFY2(schedulerGate.Start(gate, strError), qPrintable(strError));
        scheduler = QFile::encodeName(schedulerGate.Socket());
    }
    // CUPS_SERVER's again, however the case ends.
    const auto schedulerBack = qScopeGuard([] { cupsSetServer(nullptr); });
    const QString strScheduler = scheduler.isEmpty() ? QString::fromUtf8(cupsServer()) : QFile::decodeName(scheduler);
    if (!scheduler.isEmpty() && queue != QLatin1String("unreachable"))
        cupsSetServer(scheduler.constData());

    QString strQueue = queue == QLatin1String("refusing") ? m_queues.strRejectingQueue
                       : queue == QLatin1String("raw")    ? m_queues.strRawQueue
                                                          : m_queues.strQueue;
    if (queue == QLatin1String("instance"))
        strQueue += QStringLiteral("/mine");
    const QString strJobQueue = strQueue.section(QLatin1Char('/'), 0, 0);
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
                         MakeImage(&m_noise.at(static_cast<std::size_t>(i - 1) % m_noise.size()),
                                   QRect(80, 100, 300, 300))});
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
    const int nLastJob = PrintTest::LastJobId(strJobQueue);
    const QDateTime printedFrom = QDateTime::currentDateTime();
    if (queue == QLatin1String("unreachable"))
        cupsSetServer(scheduler.constData());
    const bool bPrinted = renderer.paint(&printer, false);
    // Besides the filler and the key file of the store's semaphore (qipc_…).
    QStringList left = QDir(tempFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeOne(QStringLiteral("filler"));
    left = left.filter(QRegularExpression(QStringLiteral("^(?!qipc_)")));
    qputenv("TMPDIR", savedTemp);

    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("job files left behind: ") + left.join(", ")));
    if (!gate.isEmpty())
        QCOMPARE(schedulerGate.Told().split(QLatin1Char('\n')).first(), gate.mid(0, 2).join(QLatin1Char(' ')));
    // Asked on the scheduler's own socket: a gate's rules would meet the questions.
    cupsSetServer(smallScheduler.Server().isEmpty() ? nullptr : QFile::encodeName(smallScheduler.Server()).constData());
    const QList<int> jobs = PrintTest::JobsAfter(strJobQueue, nLastJob);
    QCOMPARE(jobs.size(), jobState.isEmpty() ? 0 : 1);
    if (!jobState.isEmpty()) {
        QString strState;
        QVERIFY2(PrintTest::AwaitJobEnd(jobs.first(), PrintTest::PrintWaitMs(), strState, strError),
                 qPrintable(strError));
        QCOMPARE(strState, jobState);
    }
    QCOMPARE(renderer.isLastRunUnconfirmed(), error.startsWith(QStringLiteral("无法确定")));
    if (error.isEmpty()) {
        QVERIFY2(bPrinted, qPrintable(renderer.getLastError()));
        if (queue != QLatin1String("raw")) {
            QVERIFY2(PrintTest::AwaitPrintOnChosenQueue(m_queues, {strMark + QStringLiteral(" page 1")}, printedFrom,
                                                        PrintTest::PrintWaitMs(), strError),
                     qPrintable(strError));
            return;
        }
        // The raw queue's printer gets every page the renderer painted, the file whole.
        const QString strDocument = PrintTest::SpooledDocument(m_queues, jobs.first());
        QCOMPARE(RenderTest::PdfDamage(strDocument), QString());
        QCOMPARE(RenderTest::PdfPageCount(strDocument), nPages);
        for (int i = 1; i <= nPages; ++i)
            QCOMPARE(RenderTest::PdfText(strDocument, i).simplified(), QStringLiteral("%1 page %2").arg(strMark).arg(i));
        return;
    }
    QVERIFY(!bPrinted);
    const QString strPattern = QString(error)
                                   .replace(QLatin1String("%1"), strQueue)
                                   .replace(QLatin1String("%2"), QRegularExpression::escape(tempFolder.path()))
                                   .replace(QLatin1String("%3"), QRegularExpression::escape(strScheduler))
                                   .replace(QLatin1String("%5"), strJobQueue);
    const QRegularExpression expected(QRegularExpression::anchoredPattern(strPattern));
    QVERIFY2(expected.match(renderer.getLastError()).hasMatch(), qPrintable(renderer.getLastError()));
}

void TestQueueJob::asksForThePassword_data()
{
    QTest::addColumn<QStringList>("answers");   // typed at each ask, in order; "%p": the password; null: Escape
    QTest::addColumn<bool>("printed");
    QTest::newRow("the password given") << QStringList{"%p"} << true;
    QTest::newRow("a wrong password, then the right one") << QStringList{"wrong", "%p"} << true;
    QTest::newRow("the window cancelled") << QStringList{QString()} << false;
}

void TestQueueJob::asksForThePassword()
{
    QFETCH(QStringList, answers);
    QFETCH(bool, printed);
    PrintTest::PasswordQueue queue;
    QString strError;
    QVERIFY2(PrintTest::FindPasswordQueue(queue, strError), qPrintable(strError));

    // As the queue's user prints to it: over TCP, as the account it takes.
    const QByteArray server = queue.strServer.toUtf8();
    const QByteArray user = queue.strUser.toUtf8();
    cupsSetServer(server.constData());
    cupsSetUser(user.constData());
    const auto settingsBack = qScopeGuard([] {
        cupsSetServer(nullptr);
        cupsSetUser(nullptr);
    });
    QPrinter printer;
    printer.setPrinterName(queue.strQueue);
    QVERIFY2(printer.printerName() == queue.strQueue, qPrintable(queue.strQueue + " is not offered"));
    const QString strMark = QStringLiteral("password%1").arg(QDateTime::currentMSecsSinceEpoch());
    PrintRenderService renderer;
    SetUpRenderer(renderer, ReportOf({PageOf({MakeText(strMark, QRect(80, 40, 400, 30))})}), 1);

    // Answers the window that asks for the password as a user would; asks
    // the scheduler, the first time, whether the upload went on meanwhile.
    const int nLastJob = PrintTest::LastJobId(queue.strQueue);
    QStringList asked;
    int nJobsWhileAsked = -1;
    QPointer<QWidget> pAnswered;
    QTimer watcher;
    watcher.setInterval(20);
    connect(&watcher, &QTimer::timeout, this, [&]() {
        QWidget* pWindow = QApplication::activeModalWidget();
        QLineEdit* pPassword = nullptr;
        for (QLineEdit* pEdit : pWindow ? pWindow->findChildren<QLineEdit*>() : QList<QLineEdit*>()) {
            if (pEdit->echoMode() == QLineEdit::Password && pEdit->isVisible())
                pPassword = pEdit;
        }
        if (!pPassword || pWindow == pAnswered)
            return;
        pAnswered = pWindow;
        if (asked.isEmpty())
            nJobsWhileAsked = PrintTest::JobsAfter(queue.strQueue, nLastJob).size();
        asked << pWindow->windowTitle();
        const QString strAnswer = answers.value(asked.size() - 1);
        if (strAnswer.isNull()) {
            QTest::keyClick(pWindow, Qt::Key_Escape);
            return;
        }
        pPassword->setFocus();
        QTest::keyClicks(pPassword, QString(strAnswer).replace(QLatin1String("%p"), queue.strPassword));
        QTest::keyClick(pPassword, Qt::Key_Return);
    });
    watcher.start();
    const bool bPrinted = renderer.paint(&printer, false);
    watcher.stop();

    QCOMPARE(asked.size(), answers.size());
    QCOMPARE(nJobsWhileAsked, 0);   // the password was asked for before the job was made
    QCOMPARE(bPrinted, printed);
    const QList<int> jobs = PrintTest::JobsAfter(queue.strQueue, nLastJob);
    if (!printed) {
        QCOMPARE(renderer.getLastError(), QStringLiteral("打印已取消"));
        QCOMPARE(jobs.size(), 0);
        return;
    }
    QVERIFY2(renderer.getLastError().isEmpty(), qPrintable(renderer.getLastError()));
    QCOMPARE(jobs.size(), 1);
    QString strState;
    QVERIFY2(PrintTest::AwaitJobEnd(jobs.first(), PrintTest::PrintWaitMs(), strState, strError), qPrintable(strError));
    QCOMPARE(strState, QStringLiteral("completed"));
    const QString strDocument = PrintTest::SpooledDocument(m_queues, jobs.first());
    QCOMPARE(RenderTest::PdfText(strDocument, 1).simplified(), strMark);
}

QTEST_MAIN(TestQueueJob)
#include "tst_queuejob.moc"
