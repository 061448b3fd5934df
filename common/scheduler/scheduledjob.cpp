/*
 * Finds out over IPP what became of one job, and cancels it if its document never came in whole.
 * Ask and CancelIt each open a link that closes when they return. AfterLostAnswer turns the state
 * from Ask into a fate, and for an incomplete job goes through CancelIncomplete to CancelIt.
 */
#include "scheduler/scheduledjob.h"

#include "scheduler/schedulerlink.h"

#include <QtDebug>

#include <cups/cups.h>

#include <iterator>

namespace {

const char* const kAskedFor[] = {"job-state", "number-of-documents"};

}  // namespace

QString ScheduledJob::Name() const
{
    return SchedulerLink::JobName(m_strQueue, m_nJobId);
}

// For "office/draft" this gives "lpstat -W all -o office"; "-W all" lists finished jobs too, as
// the job may have printed already.
QString ScheduledJob::JobsCommand() const
{
    // The scheduler lists an instance's jobs under its queue alone.
    return QStringLiteral("lpstat -W all -o %1").arg(QString::fromUtf8(SchedulerLink::QueueOf(m_strQueue)));
}

ScheduledJob::State ScheduledJob::Ask(QString& strWhy) const
{
    SchedulerLink link(m_strQueue, m_nJobId);
    if (!link.Connect(strWhy))
        return State::Unknown;
    ipp_t* pRequest = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(m_nJobId);
    ippAddString(pRequest, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(pRequest, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(pRequest, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kAskedFor)), nullptr, kAskedFor);
    // cupsDoRequest frees the request even when it fails, so only the answer is deleted below.
    ipp_t* pAnswer = cupsDoRequest(link.http(), pRequest, "/");
    // IPP's success codes end at IPP_STATUS_OK_CONFLICTING; anything above it is an error.
    if (!pAnswer || !link.Answered() || ippGetStatusCode(pAnswer) > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(pAnswer);
        strWhy = link.Failure();
        return State::Unknown;
    }
    ipp_attribute_t* pState = ippFindAttribute(pAnswer, "job-state", IPP_TAG_ENUM);
    ipp_attribute_t* pDocuments = ippFindAttribute(pAnswer, "number-of-documents", IPP_TAG_INTEGER);
    // A missing attribute reads as 0, which is no IPP job state and ends in the case 0 below.
    const int nState = pState ? ippGetInteger(pState, 0) : 0;
    const int nDocuments = pDocuments ? ippGetInteger(pDocuments, 0) : 0;
    ippDelete(pAnswer);
    switch (nState) {
    case IPP_JSTATE_COMPLETED:
        return State::Printed;
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
        return State::Ended;
    case 0:
        strWhy = QStringLiteral("打印服务器没有说出%1 的状态").arg(Name());
        return State::Unknown;
    default:   // pending, held, processing or stopped
        // A held job with one document is WithDocument; with none it is Incoming, which
        // AfterLostAnswer cancels.
        return nDocuments > 0 ? State::WithDocument : State::Incoming;
    }
}

ScheduledJob::Cancel ScheduledJob::CancelIt(QString& strWhy) const
{
    SchedulerLink link(m_strQueue, m_nJobId);
    if (!link.Connect(strWhy))
        return Cancel::Unknown;
    // The final 0 cancels the job without purging it.
    if (cupsCancelJob2(link.http(), SchedulerLink::QueueOf(m_strQueue).constData(), m_nJobId, 0)
            <= IPP_STATUS_OK_CONFLICTING
        && link.Answered())
        return Cancel::Done;
    // Checked before the error text is read: without a whole answer there is no refusal to report.
    if (!link.Answered()) {
        strWhy = link.Failure();
        return Cancel::Unknown;
    }
    strWhy = QString::fromUtf8(cupsLastErrorString());
    return Cancel::Refused;
}

ScheduledJob::Fate ScheduledJob::AfterLostAnswer(const QString& strCause, QString& strText) const
{
    // The scheduler may hold the whole document all the same: only the job's
    // own state tells, asked on a link of its own.
    QString strWhy;
    switch (Ask(strWhy)) {
    case State::Printed:
    case State::WithDocument:
        qInfo().noquote() << QStringLiteral("%1；%2 已收到完整的文档").arg(strCause, Name());
        return Fate::Printed;
    case State::Incoming:
        // The fate is Failed even if the cancel does not succeed; strText then says so.
        CancelIncomplete(&strText);
        return Fate::Failed;
    case State::Ended:
        strText = QStringLiteral("%1 已被取消或中止").arg(Name());
        qWarning().noquote() << strText;
        return Fate::Failed;
    case State::Unknown:
        break;
    }
    // One arg call fills all four places, so a "%1" inside a reason is left as it is.
    strText = QStringLiteral("无法确定%1 是否收到了完整的文档：%2；询问作业状态时，%3。重新打印之前，请先查看该打印机的"
                             "队列（%4）")
                  .arg(Name(), strCause, strWhy, JobsCommand());
    return Fate::Unknown;
}

void ScheduledJob::CancelIncomplete(QString* pStrText) const
{
    const QString strJob = QStringLiteral("%1 没有收到完整的文档").arg(Name());
    QString strWhy;
    QString strText;
    // Refused and Unknown are told alike here, with the reason from CancelIt.
    if (CancelIt(strWhy) == Cancel::Done) {
        strText = QStringLiteral("%1，已取消").arg(strJob);
        qInfo().noquote() << strText;
    } else {
        strText = QStringLiteral("%1，未能取消：%2").arg(strJob, strWhy);
        qWarning().noquote() << strText;
    }
    if (pStrText)
        *pStrText = strText;
}
