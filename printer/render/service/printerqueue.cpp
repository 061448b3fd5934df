#include "render/service/printerqueue.h"

#include "GlobalData.h"
#include "render/service/wholepdf.h"

#include <QDir>
#include <QPdfWriter>
#include <QPrinter>
#include <QtDebug>

#include <cups/cups.h>

#include <utility>
#include <vector>

static_assert(kJobNameMaxBytes <= IPP_MAX_LENGTH, "a job name must fit one IPP value");

namespace {

const QString kNotAccepting = QStringLiteral("打印机 %1 不接受新的打印任务");
const QString kNotFound = QStringLiteral("打印机 %1 不存在");

// The queue's name without an instance ("queue/instance"): the scheduler knows the queue alone.
QByteArray QueueOf(const QString& strPrinter)
{
    return strPrinter.section(QLatin1Char('/'), 0, 0).toUtf8();
}

// Why the scheduler refused what the last libcups call of this thread asked about strQueue.
QString RefusalText(const QString& strQueue)
{
    switch (cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return kNotAccepting.arg(strQueue);
    case IPP_STATUS_ERROR_NOT_FOUND:
        return kNotFound.arg(strQueue);
    default:
        return QStringLiteral("打印机 %1 没有接受打印任务：%2")
            .arg(strQueue, QString::fromUtf8(cupsLastErrorString()));
    }
}

}  // namespace

bool PrinterQueue::AcceptsJobs(const QString& strQueue, QString& strReason)
{
    cups_dest_t* pDest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, QueueOf(strQueue).constData(), nullptr);
    if (!pDest) {
        strReason = kNotFound.arg(strQueue);
        return false;
    }
    const char* szAccepting = cupsGetOption("printer-is-accepting-jobs", pDest->num_options, pDest->options);
    const bool bAccepting = szAccepting && qstrcmp(szAccepting, "true") == 0;
    cupsFreeDests(1, pDest);
    if (!bAccepting)
        strReason = kNotAccepting.arg(strQueue);
    return bAccepting;
}

// The options as name and value pairs, kept for the job's life: libcups takes
// pointers into them.
struct QueueJob::Options
{
    std::vector<std::pair<QByteArray, QByteArray>> values;
};

QueueJob::QueueJob(const QPrinter& printer)
    : m_strQueue(printer.printerName()),
      m_strJobName(JobName(printer.docName())),
      m_pdfSettings(printer),
      m_pOptions(std::make_unique<Options>()),
      m_file(QDir::tempPath() + QStringLiteral("/vogprint-job-XXXXXX.pdf"))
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
    if (printer.colorMode() == QPrinter::GrayScale)
        values.emplace_back("print-color-mode", "monochrome");
}

QueueJob::~QueueJob() = default;

bool QueueJob::Open(QString& strError)
{
    if (!m_file.open()) {
        strError = QStringLiteral("无法创建打印文件：%1：%2").arg(m_file.fileTemplate(), m_file.errorString());
        return false;
    }
    m_pWriter = std::make_unique<QPdfWriter>(&m_file);
    m_pdfSettings.ApplyTo(*m_pWriter);
    return true;
}

QPagedPaintDevice& QueueJob::device()
{
    return *m_pWriter;
}

QString QueueJob::CannotWrite(const QString& strCause) const
{
    return QStringLiteral("无法写入打印文件：%1：%2").arg(m_file.fileName(), strCause);
}

bool QueueJob::Submit(QString& strError)
{
    // The writer wrote the whole file as its painter ended.
    m_pWriter.reset();
    if (!m_file.flush()) {
        strError = CannotWrite(m_file.errorString());
        return false;
    }
    // The writer reports no failed write: a file cut short (a full disk) is
    // told by its end, and never handed to the queue.
    const qint64 nSize = m_file.size();
    if (!wholepdf::IsWhole(m_file.handle(), nSize)) {
        strError = CannotWrite(wholepdf::CauseOfCut(m_file.handle(), nSize));
        return false;
    }
    std::vector<cups_option_t> options;
    for (auto& value : m_pOptions->values)
        options.push_back({value.first.data(), value.second.data()});
    const QByteArray jobName = m_strJobName.toUtf8();
    m_nJobId = cupsPrintFile2(CUPS_HTTP_DEFAULT, QueueOf(m_strQueue).constData(),
                              QFile::encodeName(m_file.fileName()).constData(), jobName.constData(),
                              static_cast<int>(options.size()), options.data());
    if (m_nJobId <= 0) {
        m_nJobId = 0;
        strError = RefusalText(m_strQueue);
        // libcups tells of a queue gone since it was chosen only as a file
        // not found: the queue's own state says why.
        QString strState;
        if (!PrinterQueue::AcceptsJobs(m_strQueue, strState))
            strError = strState;
        return false;
    }
    qInfo().noquote() << QStringLiteral("打印机 %1 接受了打印任务，作业号 %2").arg(m_strQueue).arg(m_nJobId);
    return true;
}
