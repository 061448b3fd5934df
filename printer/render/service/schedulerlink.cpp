#include "render/service/schedulerlink.h"

#include "NetworkLimits.h"

#include <cups/cups.h>

#include <cerrno>

namespace {

// Gives up a wait that found the connection silent for the whole time-out.
int GiveUp(http_t*, void*)
{
    return 0;
}

}  // namespace

SchedulerLink::SchedulerLink(const QString& strQueue)
    : m_strQueue(strQueue), m_nSilenceSeconds(NetworkLimits::Current().nSilenceSeconds)
{
}

SchedulerLink::~SchedulerLink()
{
    httpClose(m_pHttp);
}

bool SchedulerLink::Connect(QString& strError)
{
    m_pHttp = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           m_nSilenceSeconds * 1000, nullptr);
    if (!m_pHttp) {
        // libcups names no cause of its own here ("Host is down" for a socket nobody listens on).
        strError = QStringLiteral("无法连接打印机 %1 的打印服务器 %2")
                       .arg(m_strQueue, QString::fromUtf8(cupsServer()));
        return false;
    }
    httpSetTimeout(m_pHttp, m_nSilenceSeconds, GiveUp, nullptr);
    return true;
}

bool SchedulerLink::Answered() const
{
    return httpError(m_pHttp) == 0 && httpGetStatus(m_pHttp) != HTTP_STATUS_ERROR;
}

QString SchedulerLink::Failure() const
{
    if (Answered())
        return Refusal();
    const QString strServer = QString::fromUtf8(cupsServer());
    // A wait given up: for an answer (ETIMEDOUT), or for room to write (EAGAIN).
    const int nError = httpError(m_pHttp);
    if (nError == ETIMEDOUT || nError == EAGAIN)
        return QStringLiteral("打印机 %1 的打印服务器 %2 在 %3 秒内没有应答")
            .arg(m_strQueue, strServer)
            .arg(m_nSilenceSeconds);
    // libcups then tells the errno of another call ("Success"), or an answer it never had.
    return QStringLiteral("打印机 %1 的打印服务器 %2 断开了连接").arg(m_strQueue, strServer);
}

QString SchedulerLink::Refusal() const
{
    switch (cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return NotAccepting();
    case IPP_STATUS_ERROR_NOT_FOUND: return NotFound();
    default:
        return QStringLiteral("打印机 %1 没有接受打印任务：%2")
            .arg(m_strQueue, QString::fromUtf8(cupsLastErrorString()));
    }
}

QString SchedulerLink::NotFound() const
{
    return QStringLiteral("打印机 %1 不存在").arg(m_strQueue);
}

QString SchedulerLink::NotAccepting() const
{
    return QStringLiteral("打印机 %1 不接受新的打印任务").arg(m_strQueue);
}
