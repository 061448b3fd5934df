#include "render/service/printerqueue.h"

#include "GlobalData.h"
#include "render/service/schedulerlink.h"
#include "render/service/unnamedfile.h"

#include <QDir>
#include <QPrinter>
#include <QtDebug>

#include <cups/cups.h>

#include <unistd.h>
#include <utility>
#include <vector>

static_assert(kJobNameMaxBytes <= IPP_MAX_LENGTH, "a job name must fit one IPP value");

namespace {

// The queue's name without an instance ("queue/instance"): the scheduler knows the queue alone.
QByteArray QueueOf(const QString& strPrinter)
{
    return strPrinter.section(QLatin1Char('/'), 0, 0).toUtf8();
}

}  // namespace

bool PrinterQueue::AcceptsJobs(const QString& strQueue, QString& strReason)
{
    SchedulerLink link(strQueue);
    if (!link.Connect(strReason))
        return false;
    cups_dest_t* pDest = cupsGetNamedDest(link.http(), QueueOf(strQueue).constData(), nullptr);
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

bool QueueJob::Submit(QString& strError)
{
    // A file cut short (a full disk) is never handed to the queue.
    qint64 nSize = 0;
    QString strCause;
    if (!m_file.Whole(nSize, strCause)) {
        strError = CannotWrite(strCause);
        return false;
    }
    SchedulerLink link(m_strQueue);
    if (!link.Connect(strError))
        return false;
    std::vector<cups_option_t> options;
    for (auto& value : m_pOptions->values)
        options.push_back({value.first.data(), value.second.data()});
    const QByteArray jobName = m_strJobName.toUtf8();
    m_nJobId = cupsCreateJob(link.http(), QueueOf(m_strQueue).constData(), jobName.constData(),
                             static_cast<int>(options.size()), options.data());
    if (m_nJobId <= 0) {
        strError = link.Failure();
        // libcups tells of a queue gone since it was chosen only as a file
        // not found: the queue's own state says why.
        QString strState;
        if (link.Answered() && !PrinterQueue::AcceptsJobs(m_strQueue, strState))
            strError = strState;
        return false;
    }
    if (!Upload(link, nSize, strError)) {
        Cancel();
        return false;
    }
    qInfo().noquote() << QStringLiteral("打印机 %1 接受了打印任务，作业号 %2").arg(m_strQueue).arg(m_nJobId);
    return true;
}

bool QueueJob::Upload(SchedulerLink& link, qint64 nSize, QString& strError)
{
    const QByteArray queue = QueueOf(m_strQueue);
    const QByteArray jobName = m_strJobName.toUtf8();
    // The format as Qt's engine leaves it: the scheduler tells it from the file.
    http_status_t emStatus =
        cupsStartDocument(link.http(), queue.constData(), m_nJobId, jobName.constData(), CUPS_FORMAT_AUTO, 1);
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (qint64 nAt = 0; emStatus == HTTP_STATUS_CONTINUE && nAt < nSize;) {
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
    // Only the scheduler's answer confirms the document: libcups reports a
    // success of its own when the answer never came.
    if (emStatus == HTTP_STATUS_CONTINUE
        && cupsFinishDocument(link.http(), queue.constData()) <= IPP_STATUS_OK_CONFLICTING && link.Answered())
        return true;
    strError = link.Failure();
    return false;
}

void QueueJob::Cancel() const
{
    // The scheduler would hold the job, without its whole document, for
    // good: it is cancelled over a connection of its own, the upload's being lost.
    const QString strJob = QStringLiteral("打印机 %1 的作业 %2 没有收到完整的文档").arg(m_strQueue).arg(m_nJobId);
    SchedulerLink link(m_strQueue);
    QString strError;
    if (!link.Connect(strError)) {
        qWarning().noquote() << QStringLiteral("%1，未能取消：%2").arg(strJob, strError);
        return;
    }
    const QByteArray queue = QueueOf(m_strQueue);
    if (cupsCancelJob2(link.http(), queue.constData(), m_nJobId, 0) <= IPP_STATUS_OK_CONFLICTING && link.Answered()) {
        qInfo().noquote() << QStringLiteral("%1，已取消").arg(strJob);
        return;
    }
    strError = link.Answered() ? QString::fromUtf8(cupsLastErrorString()) : link.Failure();
    qWarning().noquote() << QStringLiteral("%1，未能取消：%2").arg(strJob, strError);
}
