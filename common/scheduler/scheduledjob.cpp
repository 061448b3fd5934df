#include "scheduler/scheduledjob.h"

#include "scheduler/schedulerlink.h"

#include <cups/cups.h>

#include <iterator>

namespace {

const char* const kAskedFor[] = {"job-state", "number-of-documents"};

}  // namespace

QString ScheduledJob::Name() const
{
    return QStringLiteral("打印机 %1 的作业 %2").arg(m_strQueue).arg(m_nJobId);
}

ScheduledJob::State ScheduledJob::Ask(QString& strWhy) const
{
    SchedulerLink link(m_strQueue);
    if (!link.Connect(strWhy))
        return State::Unknown;
    ipp_t* pRequest = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(m_nJobId);
    ippAddString(pRequest, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(pRequest, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(pRequest, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kAskedFor)), nullptr, kAskedFor);
    ipp_t* pAnswer = cupsDoRequest(link.http(), pRequest, "/");
    if (!pAnswer || !link.Answered() || ippGetStatusCode(pAnswer) > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(pAnswer);
        strWhy = link.Failure();
        return State::Unknown;
    }
    ipp_attribute_t* pState = ippFindAttribute(pAnswer, "job-state", IPP_TAG_ENUM);
    ipp_attribute_t* pDocuments = ippFindAttribute(pAnswer, "number-of-documents", IPP_TAG_INTEGER);
    const int nState = pState ? ippGetInteger(pState, 0) : 0;
    const int nDocuments = pDocuments ? ippGetInteger(pDocuments, 0) : 0;
    ippDelete(pAnswer);
    switch (nState) {
    case IPP_JSTATE_COMPLETED:
        return State::WithDocument;
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
        return State::Ended;
    case 0:
        strWhy = QStringLiteral("打印服务器没有说出%1 的状态").arg(Name());
        return State::Unknown;
    default:   // pending, held, processing or stopped
        return nDocuments > 0 ? State::WithDocument : State::Incoming;
    }
}

ScheduledJob::Cancel ScheduledJob::CancelIt(QString& strWhy) const
{
    SchedulerLink link(m_strQueue);
    if (!link.Connect(strWhy))
        return Cancel::Unknown;
    if (cupsCancelJob2(link.http(), SchedulerLink::QueueOf(m_strQueue).constData(), m_nJobId, 0) <= IPP_STATUS_OK_CONFLICTING && link.Answered())
        return Cancel::Done;
    if (!link.Answered()) {
        strWhy = link.Failure();
        return Cancel::Unknown;
    }
    strWhy = QString::fromUtf8(cupsLastErrorString());
    return Cancel::Refused;
}
