/*
 * Asks the scheduler about a print job on a thread made for that question and holds the answer
 * until it is fetched. Ask enters the task in m_asked and starts an asker, whose answer reaches
 * Keep as a queued signal; Keep stores and announces it, and Take hands it over once. The asker's
 * thread thus never touches the table, which needs no lock.
 */
#include "JobInquiry.h"

#include <QThread>
#include <QtDebug>

#include <cups/cups.h>

namespace {

// The service asks nobody for a password: libcups's own callback would ask
// on whatever terminal the service was started from.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*)
{
    return nullptr;
}

}  // namespace

void CJobInquiry::Ask(const QString& strTaskUUID, const QString& strQueue, int nJobId, const QString& strCause)
{
    if (m_asked.contains(strTaskUUID))
        return;
    // The empty entry marks the question as under way, so a second Ask for the task starts no
    // second thread.
    m_asked.insert(strTaskUUID, std::nullopt);
    auto* pThread = new QThread;
    auto* pAsker = new CJobAsker(strTaskUUID, strQueue, nJobId, strCause);
    pAsker->moveToThread(pThread);
    connect(pThread, &QThread::started, pAsker, &CJobAsker::Run);
    connect(pAsker, &CJobAsker::answered, this, &CJobInquiry::Keep);
    connect(pAsker, &CJobAsker::answered, pThread, &QThread::quit);
    connect(pThread, &QThread::finished, pAsker, &QObject::deleteLater);
    connect(pThread, &QThread::finished, pThread, &QObject::deleteLater);
    pThread->start();
}

bool CJobInquiry::Take(const QString& strTaskUUID, Answer& answer)
{
    const auto it = m_asked.constFind(strTaskUUID);
    if (it == m_asked.constEnd() || !it->has_value())
        return false;
    answer = **it;
    m_asked.erase(it);
    return true;
}

void CJobInquiry::Keep(const QString& strTaskUUID, int nFate, const QString& strText)
{
    // Stored before the signal, so a receiver may call Take at once.
    m_asked.insert(strTaskUUID, Answer{static_cast<ScheduledJob::Fate>(nFate), strText});
    emit answered(strTaskUUID);
}

CJobAsker::CJobAsker(const QString& strTaskUUID, const QString& strQueue, int nJobId, const QString& strCause)
    : m_strTaskUUID(strTaskUUID), m_job(strQueue, nJobId), m_strCause(strCause)
{
}

void CJobAsker::Run()
{
    // libcups keeps this callback for each thread, so it is set here, on the asking thread.
    cupsSetPasswordCB2(&NoPassword, nullptr);
    QString strText;
    const ScheduledJob::Fate emFate = m_job.AfterLostAnswer(m_strCause, strText);
    qInfo().noquote() << QStringLiteral("Asked the scheduler about %1 of task %2: %3")
                             .arg(m_job.Name(), m_strTaskUUID, strText.isEmpty() ? QStringLiteral("printed") : strText);
    emit answered(m_strTaskUUID, static_cast<int>(emFate), strText);
}
