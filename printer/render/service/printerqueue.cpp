#include "render/service/printerqueue.h"

#include "GlobalData.h"
#include "scheduler/scheduledjob.h"
#include "scheduler/schedulerlink.h"
#include "render/service/unnamedfile.h"

#include <QDir>
#include <QPrinter>
#include <QtDebug>

#include <cups/cups.h>

#include <chrono>
#include <future>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

static_assert(kJobNameMaxBytes <= IPP_MAX_LENGTH, "a job name must fit one IPP value");

namespace {

// How often the thread that waits for an upload lets its windows run.
constexpr std::chrono::milliseconds kWaitStep{50};

// A colour setting names its colours: a grey one says so ("monochrome",
// "process-monochrome", "bi-level", a driver's "Gray", "FastGray", "Gray16",
// "KGray", "Black"). Any other ("color", "auto", "RGB", "CMYK") prints
// colour, which loses nothing of the page.
bool NamesGrey(const char* szSetting)
{
    const QByteArray setting = QByteArray(szSetting).toLower();
    return setting.contains("gray") || setting.contains("grey") || setting.contains("mono")
           || setting.contains("bi-level") || setting.startsWith("black");
}

}  // namespace

bool PrinterQueue::AcceptsJobs(const QString& strQueue, QString& strReason)
{
    SchedulerLink link(strQueue);
    if (!link.Connect(strReason))
        return false;
    cups_dest_t* pDest = cupsGetNamedDest(link.http(), SchedulerLink::QueueOf(strQueue).constData(), nullptr);
    if (!pDest) {
        strReason = link.Answered() ? link.NotFound() : link.Failure();
        return false;
    }
    const char* szAccepting = cupsGetOption("printer-is-accepting-jobs", pDest->num_options, pDest->options);
    const bool bAccepting = szAccepting && qstrcmp(szAccepting, "true") == 0;
    cupsFreeDests(1, pDest);
    if (!bAccepting)
        strReason = link.NotAccepting();
    return bAccepting;
}

QSet<QString> PrinterQueue::QueuesRefusingJobs()
{
    QSet<QString> refusing;
    SchedulerLink link{QString()};
    QString strError;
    if (!link.Connect(strError)) {
        qWarning().noquote() << strError;
        return refusing;
    }
    cups_dest_t* pDests = nullptr;
    const int nDests = cupsGetDests2(link.http(), &pDests);
    for (int i = 0; i < nDests; ++i) {
        const char* szAccepting =
            cupsGetOption("printer-is-accepting-jobs", pDests[i].num_options, pDests[i].options);
        if (szAccepting && qstrcmp(szAccepting, "true") != 0)
            refusing.insert(QString::fromUtf8(pDests[i].name));
    }
    cupsFreeDests(nDests, pDests);
    return refusing;
}

PrinterQueue::ColourSetUp PrinterQueue::ColoursOf(const QString& strPrinter)
{
    ColourSetUp colours;
    SchedulerLink link(strPrinter);
    QString strError;
    if (!link.Connect(strError)) {
        qWarning().noquote() << strError + QStringLiteral("：按彩色打印");
        return colours;
    }
    const QByteArray instance = SchedulerLink::InstanceOf(strPrinter);
    // The queue's options as the scheduler tells them, the lpoptions of the
    // system, of the user and of the instance merged in.
    cups_dest_t* pDest = cupsGetNamedDest(link.http(), SchedulerLink::QueueOf(strPrinter).constData(),
                                          instance.isEmpty() ? nullptr : instance.constData());
    if (!pDest) {
        qWarning().noquote() << QStringLiteral("打印机 %1 的设置无法读取：按彩色打印").arg(strPrinter);
        return colours;
    }
    const char* szModel = cupsGetOption("ColorModel", pDest->num_options, pDest->options);
    const char* szMode = cupsGetOption("print-color-mode", pDest->num_options, pDest->options);
    colours.bGrey = szModel ? NamesGrey(szModel) : szMode && NamesGrey(szMode);
    colours.driverChoice = QByteArray(szModel);
    cupsFreeDests(1, pDest);
    return colours;
}

bool PrinterQueue::PrintsGrey(const QString& strPrinter)
{
    return ColoursOf(strPrinter).bGrey;
}

// The options as name and value pairs, kept for the job's life: libcups takes
// pointers into them.
struct QueueJob::Options
{
    std::vector<std::pair<QByteArray, QByteArray>> values;
};

QueueJob::QueueJob(QPrinter& printer)
    : m_printer(printer),
      m_strQueue(printer.printerName()),
      m_strJobName(JobName(printer.docName())),
      m_pOptions(std::make_unique<Options>()),
      m_file(printer)
{
    auto& values = m_pOptions->values;
    const QPageLayout layout = printer.pageLayout();
    values.emplace_back("media", layout.pageSize().key().toUtf8());
    if (printer.copyCount() > 1) {
        values.emplace_back("copies", QByteArray::number(printer.copyCount()));
        if (printer.collateCopies())
            values.emplace_back("Collate", "True");
    }
    const bool bPortrait = layout.orientation() == QPageLayout::Portrait;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone: values.emplace_back("sides", "one-sided"); break;
    case QPrinter::DuplexAuto:
        values.emplace_back("sides", bPortrait ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide: values.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: values.emplace_back("sides", "two-sided-short-edge"); break;
    }
    if (!bPortrait)
        values.emplace_back("landscape", "");
    // The colour the pages were painted in, so that the driver prints them
    // so, whatever the queue's own default; the driver's own choice, where
    // the user's options name one, says the same in the driver's words.
    const bool bGrey = printer.colorMode() == QPrinter::GrayScale;
    values.emplace_back("print-color-mode", bGrey ? "monochrome" : "color");
    const PrinterQueue::ColourSetUp colours = PrinterQueue::ColoursOf(m_strQueue);
    if (!colours.driverChoice.isEmpty() && NamesGrey(colours.driverChoice.constData()) == bGrey)
        values.emplace_back("ColorModel", colours.driverChoice);
}

QueueJob::~QueueJob() = default;

bool QueueJob::Open(QString& strError)
{
    m_strFolder = QDir::tempPath();
    QString strCause;
    if (m_file.Open(m_strFolder, strCause))
        return true;
    strError = QStringLiteral("无法创建打印文件（在 %1 中）：%2").arg(m_strFolder, strCause);
    return false;
}

QPagedPaintDevice& QueueJob::device()
{
    return m_printer;
}

QString QueueJob::CannotWrite(const QString& strCause) const
{
    return QStringLiteral("无法写入打印文件（在 %1 中）：%2").arg(m_strFolder, strCause);
}

QString QueueJob::CannotStartPage() const
{
    return CannotWrite(m_file.CauseOfFailedWrite());
}

QueueJob::Outcome QueueJob::Submit(const std::function<bool()>& keepWaiting, QString& strError)
{
    // A file cut short (a full disk) is never handed to the queue.
    qint64 nSize = 0;
    QString strCause;
    if (!m_file.Whole(nSize, strCause)) {
        strError = CannotWrite(strCause);
        return Outcome::Failed;
    }
    Outcome emOutcome = Outcome::Failed;
    std::future<Outcome> handed;
    try {
        handed = std::async(std::launch::async, [this, nSize, &strError] {
            m_scheduler.ApplyToThisThread(m_password);
            return HandOrCancel(nSize, strError);
        });
    } catch (const std::system_error& error) {
        // No thread to be had (the user's task limit): handed over on this
        // one, the windows still until it has ended.
        qWarning().noquote() << QStringLiteral("打印作业在界面线程上发送：") + QString::fromLocal8Bit(error.what());
        emOutcome = HandOrCancel(nSize, strError);
    }
    if (handed.valid()) {
        bool bCancelled = false;
        while (handed.wait_for(kWaitStep) != std::future_status::ready) {
            // Asked on: the windows keep running until the upload has ended.
            // A password the user declines to give cancels the print, before
            // the upload fails for the want of it.
            const bool bDeclined = !m_password.AnswerWaiting([this, &bCancelled] {
                bCancelled = true;
                AbortHand();
            });
            if (!keepWaiting() && !bCancelled) {
                bCancelled = true;
                AbortHand();
            }
            if (bDeclined)
                m_password.Close();
        }
        emOutcome = handed.get();
    }
    if (emOutcome == Outcome::Printed)
        qInfo().noquote() << QStringLiteral("打印机 %1 接受了打印任务，作业号 %2").arg(m_strQueue).arg(m_nJobId);
    return emOutcome;
}

QueueJob::Outcome QueueJob::HandOrCancel(qint64 nSize, QString& strError)
{
    const Outcome emOutcome = Hand(nSize, strError);
    // A cancel asked after this test comes too late: the outcome stands.
    return CancelAsked() ? AfterCancel(strError) : emOutcome;
}

QueueJob::Outcome QueueJob::Hand(qint64 nSize, QString& strError)
{
    SchedulerLink link(m_strQueue);
    if (!link.Connect(strError))
        return Outcome::Failed;
    if (!Attach(&link))
        return Outcome::Cancelled;
    std::vector<cups_option_t> options;
    for (auto& value : m_pOptions->values)
        options.push_back({value.first.data(), value.second.data()});
    const QByteArray jobName = m_strJobName.toUtf8();
    m_nJobId = cupsCreateJob(link.http(), SchedulerLink::QueueOf(m_strQueue).constData(), jobName.constData(),
                             static_cast<int>(options.size()), options.data());
    if (m_nJobId > 0 && m_recordJob)
        m_recordJob(m_strQueue, m_nJobId);
    if (m_nJobId <= 0) {
        Detach();
        strError = link.Failure();
        // libcups tells of a queue gone since it was chosen only as a file
        // not found: the queue's own state says why.
        QString strState;
        if (link.Answered() && !PrinterQueue::AcceptsJobs(m_strQueue, strState))
            strError = strState;
        return Outcome::Failed;
    }
    const bool bUploaded = Upload(link, nSize, strError);
    const bool bAnswered = link.Answered();
    Detach();
    if (CancelAsked())
        return Outcome::Cancelled;
    if (bUploaded)
        return Outcome::Printed;
    if (!bAnswered)
        return AfterLostAnswer(strError);
    // Refused in the scheduler's words, or the file could not be read.
    ScheduledJob(m_strQueue, m_nJobId).CancelIncomplete();
    return Outcome::Failed;
}

bool QueueJob::Upload(SchedulerLink& link, qint64 nSize, QString& strError)
{
    const QByteArray queue = SchedulerLink::QueueOf(m_strQueue);
    const QByteArray jobName = m_strJobName.toUtf8();
    // The format as Qt's engine leaves it: the scheduler tells it from the file.
    http_status_t emStatus =
        cupsStartDocument(link.http(), queue.constData(), m_nJobId, jobName.constData(), CUPS_FORMAT_AUTO, 1);
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (qint64 nAt = 0; emStatus == HTTP_STATUS_CONTINUE && nAt < nSize && !CancelAsked();) {
        const ssize_t nRead = ::pread(m_file.handle(), chunk.data(),
                                      static_cast<std::size_t>(qMin<qint64>(chunk.size(), nSize - nAt)), nAt);
        if (nRead <= 0) {
            strError = QStringLiteral("无法读取打印文件（在 %1 中）：%2")
                           .arg(m_strFolder, nRead < 0 ? unnamedfile::LastCause() : QStringLiteral("文件变短了"));
            return false;
        }
        emStatus = cupsWriteRequestData(link.http(), chunk.constData(), static_cast<std::size_t>(nRead));
        nAt += nRead;
    }
    if (CancelAsked())
        return false;
    // Only the scheduler's answer confirms the document: libcups reports a
    // success of its own when the answer never came. A scheduler that stops
    // reading may have answered first (its MaxRequestSize): that answer is
    // read before the failed write is told.
    if ((emStatus != HTTP_STATUS_ERROR || link.HasSpoken())
        && cupsFinishDocument(link.http(), queue.constData()) <= IPP_STATUS_OK_CONFLICTING && link.Answered())
        return true;
    strError = link.Failure();
    return false;
}

QueueJob::Outcome QueueJob::AfterLostAnswer(QString& strError) const
{
    QString strText;
    switch (ScheduledJob(m_strQueue, m_nJobId).AfterLostAnswer(strError, strText)) {
    case ScheduledJob::Fate::Printed:
        strError.clear();
        return Outcome::Printed;
    case ScheduledJob::Fate::Failed:
        return Outcome::Failed;   // as the upload failed: the log tells what became of the job
    case ScheduledJob::Fate::Unknown:
        break;
    }
    strError = strText;
    return Outcome::Unconfirmed;
}

QueueJob::Outcome QueueJob::AfterCancel(QString& strError) const
{
    if (m_nJobId <= 0)
        return Outcome::Cancelled;
    const ScheduledJob job(m_strQueue, m_nJobId);
    QString strWhy;
    switch (job.CancelIt(strWhy)) {
    case ScheduledJob::Cancel::Done:
        qInfo().noquote() << QStringLiteral("%1 已按用户的要求取消").arg(job.Name());
        return Outcome::Cancelled;
    case ScheduledJob::Cancel::Refused: {
        // Too late (the job has ended, printed or not), or refused while the
        // job waits (a policy): only its state tells which.
        const QString strRefusal = strWhy;
        switch (job.Ask(strWhy)) {
        case ScheduledJob::State::Printed:
            qInfo().noquote() << QStringLiteral("%1 在取消之前已经打印").arg(job.Name());
            return Outcome::Printed;
        case ScheduledJob::State::WithDocument:
            // Done, as its queue holds it whole; the user who cancelled is told.
            strError = QStringLiteral("%1 没有取消：打印服务器拒绝取消（“%2”），该作业仍会打印")
                           .arg(job.Name(), strRefusal);
            qWarning().noquote() << strError;
            return Outcome::Printed;
        case ScheduledJob::State::Unknown:
            strWhy = QStringLiteral("打印服务器回答“%1”；询问作业状态时，%2").arg(strRefusal, strWhy);
            break;
        case ScheduledJob::State::Incoming:
        case ScheduledJob::State::Ended:
            return Outcome::Cancelled;
        }
        break;
    }
    case ScheduledJob::Cancel::Unknown:
        break;
    }
    strError = QStringLiteral("无法确定%1 是否会打印：取消作业时，%2。请先查看该打印机的队列（%3）")
                   .arg(job.Name(), strWhy, job.JobsCommand());
    return Outcome::Unconfirmed;
}

bool QueueJob::Attach(const SchedulerLink* pLink)
{
    const std::lock_guard<std::mutex> lock(m_handMutex);
    m_pHandLink = pLink;
    return !m_bCancelAsked;
}

void QueueJob::Detach()
{
    const std::lock_guard<std::mutex> lock(m_handMutex);
    m_pHandLink = nullptr;
}

bool QueueJob::CancelAsked()
{
    const std::lock_guard<std::mutex> lock(m_handMutex);
    return m_bCancelAsked;
}

void QueueJob::AbortHand()
{
    const std::lock_guard<std::mutex> lock(m_handMutex);
    m_bCancelAsked = true;
    if (m_pHandLink)
        m_pHandLink->Abort();
}
