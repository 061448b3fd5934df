// The end of a print whose client is gone, as the page and the tray learn it:
// the real service, with the stand-in print client, against the private CUPS
// scheduler. A client that had handed a job to the scheduler left the job in
// its task's row: the service asks the scheduler before it calls the task
// failed. A job that holds its whole document (printed, or waiting on a
// stopped printer) ends the task done; one still waiting for its document is
// cancelled and the task fails; one whose state cannot be asked leaves the
// task failed as a print that may have printed, which the page's status
// query and the tray say in so many words. A client gone without a job fails
// its task with the failed error id. Several prints of one batch whose
// clients end at once are each told by the tray with its own task and title.

#include "printtestutil.h"
#include "servicetestutil.h"
#include "storedtask.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cups/cups.h>

namespace {

const int kWaitMs = 30000;
const QString kTray = QStringLiteral("Tray message: ");
const QString kGone = QStringLiteral("打印程序意外退出，任务未完成");
// What the page reads of a print that failed but may have printed.
const QString kUnconfirmedMessage = QStringLiteral(
    "The print may have been printed: whether the printer's queue received the whole document could not be "
    "confirmed. Check the printer's queue before printing again.");
const QString kFailedMessage = QStringLiteral("An exception occurred during printing.");

// A job of this run's user on the queue of CUPS_SERVER, with a document or
// waiting for one; its id, or 0 with why.
int MakeJob(const QString& strQueue, bool bDocument, QString& strError)
{
    const QByteArray queue = strQueue.toUtf8();
    const int nJob = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), "client job", 0, nullptr);
    const QByteArray document("a document of the job\n");
    if (nJob > 0 && bDocument
        && (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), nJob, "document", CUPS_FORMAT_RAW, 1)
                != HTTP_STATUS_CONTINUE
            || cupsWriteRequestData(CUPS_HTTP_DEFAULT, document.constData(), static_cast<size_t>(document.size()))
                   != HTTP_STATUS_CONTINUE
            || cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData()) > IPP_STATUS_OK_CONFLICTING)) {
        strError = QStringLiteral("the document of job %1 on %2: %3").arg(nJob).arg(strQueue, cupsLastErrorString());
        return 0;
    }
    if (nJob <= 0)
        strError = QStringLiteral("no job on %1: %2").arg(strQueue, cupsLastErrorString());
    return nJob;
}

// The job's state as the scheduler tells it ("pending", "completed", "canceled", ...).
QString JobState(int nJob)
{
    cups_job_t* pJobs = nullptr;
    const int nJobs = cupsGetJobs2(CUPS_HTTP_DEFAULT, &pJobs, nullptr, 1, CUPS_WHICHJOBS_ALL);
    QString strState;
    for (int i = 0; i < nJobs; ++i) {
        if (pJobs[i].id == nJob)
            strState = QString::fromUtf8(ippEnumString("job-state", pJobs[i].state));
    }
    cupsFreeJobs(nJobs, pJobs);
    return strState;
}

QByteArray PrintRequest(const QString& strTitle, bool bAsync, const QJsonObject& standIn,
                        const QString& strBatch = QString())
{
    QJsonObject request{
        {"mode", 0}, {"async", bAsync}, {"fileTypeName", "rsx"}, {"title", strTitle}, {"standIn", standIn}};
    if (!strBatch.isEmpty())
        request.insert(QStringLiteral("batchId"), strBatch);
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

QString TaskOf(const QJsonObject& answer)
{
    return answer.value(QStringLiteral("content")).toObject().value(QStringLiteral("taskId")).toString();
}

// What the tray says of a print's end: the words before the reason, the
// reason, and the print it names.
QString TrayText(const QString& strTold, const QString& strReason, const QString& strTaskId, const QString& strTitle)
{
    return kTray + strTold + strReason + QStringLiteral("\n打印任务 %1：%2").arg(strTaskId, strTitle);
}

// Waits until the stand-in client of the task runs; its pid, or 0.
qint64 RunningClient(const QString& strTaskId)
{
    if (!VogTest::WaitForStatus(strTaskId, CRequestInfo::Running, kWaitMs))
        return 0;
    return VogTest::ReadTask(strTaskId)->GetPrintPID();
}

}  // namespace

class TestClientJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void endsAsItsJob_data();
    void endsAsItsJob();
    void endsOfOneBatchAreTold();
    void unconfirmedPrintIsTold_data();
    void unconfirmedPrintIsTold();

private:
    QString m_strRawQueue;       // raw: a job with its document completes
    QString m_strKeepingQueue;   // stopped: a job waits
};

void TestClientJob::initTestCase()
{
    m_strRawQueue = qEnvironmentVariable("VOG_CUPS_RAW_QUEUE");
    m_strKeepingQueue = qEnvironmentVariable("VOG_CUPS_KEEPING_QUEUE");
    QVERIFY2(!qEnvironmentVariableIsEmpty("CUPS_SERVER") && !m_strRawQueue.isEmpty() && !m_strKeepingQueue.isEmpty(),
             "no private CUPS scheduler (run through run-cups.sh)");
}

void TestClientJob::cleanup()
{
    QString strError;
    QVERIFY2(PrintTest::CancelOwnJobs(strError), qPrintable(strError));
}

void TestClientJob::endsAsItsJob_data()
{
    QTest::addColumn<QString>("job");        // "printed", "waiting", "incoming", "cancelled", "unreachable", or none
    QTest::addColumn<int>("state");          // of the task once settled
    QTest::addColumn<QString>("errorId");
    QTest::addColumn<QString>("reason");     // a pattern; %1: the queue, %2: the job; empty: none
    QTest::addColumn<QString>("jobState");   // of the job afterwards ("pending-held": waiting for its document)
    QTest::addColumn<QString>("told");       // the tray's words before the reason; empty: nothing told

    QTest::newRow("job printed") << "printed" << int(CRequestInfo::Completed) << "task_accept" << QString()
                                 << "completed" << QString();
    QTest::newRow("job waiting with its document") << "waiting" << int(CRequestInfo::Completed) << "task_accept"
                                                   << QString() << "pending" << QString();
    QTest::newRow("job waiting for its document")
        << "incoming" << int(CRequestInfo::Failed) << "print_exception"
        << kGone + QStringLiteral("；打印机 %1 的作业 %2 没有收到完整的文档，已取消") << "canceled"
        << QStringLiteral("打印失败：");
    QTest::newRow("job cancelled") << "cancelled" << int(CRequestInfo::Failed) << "print_exception"
                                   << kGone + QStringLiteral("；打印机 %1 的作业 %2 已被取消或中止") << "canceled"
                                   << QStringLiteral("打印失败：");
    // Nobody can tell whether it printed: printing it again might print it twice.
    QTest::newRow("job not to be asked")
        << "unreachable" << int(CRequestInfo::Failed) << "print_unconfirmed"
        << QStringLiteral("无法确定打印机 %1 的作业 %2 是否收到了完整的文档：%3；询问作业状态时，无法连接打印机 %1 的打印服务器 "
                          ".+。重新打印之前，请先查看该打印机的队列（lpstat -W all -o %1）")
               .replace(QLatin1String("%3"), kGone)
        << "pending-held" << QStringLiteral("打印结果不明：");
    QTest::newRow("no job") << QString() << int(CRequestInfo::Failed) << "print_exception" << kGone << QString()
                            << QStringLiteral("打印失败：");
}

void TestClientJob::endsAsItsJob()
{
    QFETCH(QString, job);
    QFETCH(int, state);
    QFETCH(QString, errorId);
    QFETCH(QString, reason);
    QFETCH(QString, jobState);
    QFETCH(QString, told);

    QString strError;
    const QString strQueue = job == QLatin1String("waiting") ? m_strKeepingQueue : m_strRawQueue;
    int nJob = 0;
    if (!job.isEmpty()) {
        nJob = MakeJob(strQueue, job == QLatin1String("printed") || job == QLatin1String("waiting"), strError);
        QVERIFY2(nJob > 0, qPrintable(strError));
    }
    if (job == QLatin1String("cancelled"))
        QVERIFY2(cupsCancelJob2(CUPS_HTTP_DEFAULT, strQueue.toUtf8().constData(), nJob, 0) <= IPP_STATUS_OK_CONFLICTING,
                 cupsLastErrorString());
    // The service asks the scheduler of its CUPS_SERVER, or one nobody answers for.
    QTemporaryDir nowhere;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (job == QLatin1String("unreachable"))
        environment.insert(QStringLiteral("CUPS_SERVER"), nowhere.filePath(QStringLiteral("none.sock")));
    VogTest::ServiceProcess service;
    QVERIFY2(service.Start(true, strError, environment), qPrintable(strError));

    const QString strTitle = QStringLiteral("订单 %1").arg(QString::fromLatin1(QTest::currentDataTag()));
    QJsonObject standIn{{"end", -1}};
    if (nJob > 0)
        standIn.insert(QStringLiteral("job"), QJsonObject{{"queue", strQueue}, {"id", nJob}});
    const QString strTaskId = TaskOf(VogTest::Ask(PrintRequest(strTitle, true, standIn)));
    QVERIFY2(!strTaskId.isEmpty(), "the print was not taken");
    const qint64 nPid = RunningClient(strTaskId);
    QVERIFY2(nPid > 0, "the stand-in client never ran");
    QVERIFY(VogTest::KillClient(nPid));

    QVERIFY2(VogTest::WaitForStatus(strTaskId, state, kWaitMs),
             qPrintable(QStringLiteral("the task is in state %1 (%2)")
                            .arg(VogTest::ReadTask(strTaskId)->getStatus())
                            .arg(VogTest::ReadTask(strTaskId)->GetErrorDesc())));
    const auto pRow = VogTest::ReadTask(strTaskId);
    QCOMPARE(pRow->GetErrorId(), errorId);
    QCOMPARE(pRow->GetPrintJobId(), 0);   // its end is known: nobody asks again
    const QRegularExpression expected(QRegularExpression::anchoredPattern(
        QString(reason).replace(QLatin1String("%1"), strQueue).replace(QLatin1String("%2"), QString::number(nJob))));
    QVERIFY2(expected.match(pRow->GetErrorDesc()).hasMatch(), qPrintable(pRow->GetErrorDesc()));
    if (!jobState.isEmpty())
        QCOMPARE(JobState(nJob), jobState);
    // The page's status query: the code, and what it means.
    const QJsonObject status = VogTest::Ask(QStringLiteral(R"({"mode": 99, "taskId": "%1"})").arg(strTaskId).toUtf8());
    QCOMPARE(status.value(QStringLiteral("code")).toString(),
             state == CRequestInfo::Completed ? QStringLiteral("task_accept") : QStringLiteral("print_exception"));
    if (state == CRequestInfo::Failed)
        QCOMPARE(status.value(QStringLiteral("msg")).toString(),
                 errorId == QLatin1String("print_unconfirmed") ? kUnconfirmedMessage : kFailedMessage);
    // The settling is logged before anything is told.
    QVERIFY2(service.WaitForOutput(QStringLiteral("Task %1 lost its print client").arg(strTaskId), kWaitMs),
             qPrintable(service.Output()));
    if (told.isEmpty()) {
        QCOMPARE(service.Output().count(kTray), 0);
        return;
    }
    QVERIFY2(service.WaitForOutput(TrayText(told, pRow->GetErrorDesc(), strTaskId, strTitle), kWaitMs),
             qPrintable(service.Output()));
    QCOMPARE(service.Output().count(kTray), 1);
}

// Three prints of one batch whose clients end at once: each is told as itself.
void TestClientJob::endsOfOneBatchAreTold()
{
    QString strError;
    VogTest::ServiceProcess service;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    const QString strBatch = CreateUUID();
    QStringList tasks;
    QStringList titles;
    QList<qint64> clients;
    for (int i = 1; i <= 3; ++i) {
        titles << QStringLiteral("订单 %1").arg(i);
        tasks << TaskOf(VogTest::Ask(PrintRequest(titles.last(), true, QJsonObject{{"end", -1}}, strBatch)));
        clients << RunningClient(tasks.last());
        QVERIFY2(clients.last() > 0, "a stand-in client never ran");
    }
    for (const qint64 nPid : clients)
        QVERIFY(VogTest::KillClient(nPid));
    QStringList told;
    for (int i = 0; i < 3; ++i) {
        told << TrayText(QStringLiteral("打印失败："), kGone, tasks.at(i), titles.at(i));
        QVERIFY2(service.WaitForOutput(told.last(), kWaitMs), qPrintable(service.Output()));
    }
    QCOMPARE(service.Output().count(kTray), 3);
    QCOMPARE(QSet<QString>(told.begin(), told.end()).size(), 3);
}

void TestClientJob::unconfirmedPrintIsTold_data()
{
    QTest::addColumn<bool>("async");        // else the page waits for the print's end
    QTest::addColumn<QString>("errorId");   // the client's, with its failed end
    QTest::addColumn<QString>("message");   // what the page reads
    QTest::newRow("waited for, may have printed") << false << "print_unconfirmed" << kUnconfirmedMessage;
    QTest::newRow("waited for, failed") << false << "print_exception" << kFailedMessage;
    QTest::newRow("asked about, may have printed") << true << "print_unconfirmed" << kUnconfirmedMessage;
    QTest::newRow("asked about, failed") << true << "print_exception" << kFailedMessage;
}

// The code stays print_exception, which pages rely on; the message tells.
void TestClientJob::unconfirmedPrintIsTold()
{
    QFETCH(bool, async);
    QFETCH(QString, errorId);
    QFETCH(QString, message);

    QString strError;
    VogTest::ServiceProcess service;
    QVERIFY2(service.Start(true, strError), qPrintable(strError));
    const QJsonObject standIn{{"end", 2}, {"errorId", errorId}, {"error", QStringLiteral("无法确定打印机 Q 的作业 7")}};
    QJsonObject answer = VogTest::Ask(PrintRequest(QStringLiteral("订单"), async, standIn));
    const QString strTaskId = TaskOf(answer);
    QVERIFY2(!strTaskId.isEmpty(), "the print was not taken");
    if (async) {
        QVERIFY(VogTest::WaitForStatus(strTaskId, CRequestInfo::Failed, kWaitMs));
        answer = VogTest::Ask(QStringLiteral(R"({"mode": 99, "taskId": "%1"})").arg(strTaskId).toUtf8());
    }
    QCOMPARE(answer.value(QStringLiteral("code")).toString(), QStringLiteral("print_exception"));
    QCOMPARE(answer.value(QStringLiteral("msg")).toString(), message);
}

QTEST_GUILESS_MAIN(TestClientJob)
#include "tst_clientjob.moc"
