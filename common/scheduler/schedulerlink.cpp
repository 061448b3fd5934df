#include "scheduler/schedulerlink.h"

#include "NetworkLimits.h"
#include "scheduler/passwordrelay.h"

#include <cups/cups.h>

#include <cerrno>
#include <sys/socket.h>

namespace {

// Gives up a wait that found the connection silent for the whole time-out.
int GiveUp(http_t*, void*)
{
    return 0;
}

}  // namespace

SchedulerSettings::SchedulerSettings()
    : m_server(cupsServer()),
      m_nPort(ippPort()),
      m_nEncryption(cupsEncryption()),
      m_user(cupsUser()),
      m_userAgent(cupsUserAgent())
{
}

void SchedulerSettings::ApplyToThisThread(PasswordRelay& relay) const
{
    cupsSetServer(m_server.constData());
    ippSetPort(m_nPort);
    cupsSetEncryption(static_cast<http_encryption_t>(m_nEncryption));
    cupsSetUser(m_user.constData());
    cupsSetUserAgent(m_userAgent.constData());
    // libcups has no getter for the callback: the relay asks the other thread
    // to call its own.
    cupsSetPasswordCB2(&PasswordRelay::Ask, &relay);
}

SchedulerLink::SchedulerLink(const QString& strQueue, int nJobId)
    : m_strQueue(strQueue), m_nJobId(nJobId), m_nSilenceSeconds(NetworkLimits::Current().nSilenceSeconds)
{
}

SchedulerLink::~SchedulerLink()
{
    httpClose(m_pHttp);
}

QString SchedulerLink::Server() const
{
    const QString strServer = QStringLiteral("打印服务器 %1").arg(QString::fromUtf8(cupsServer()));
    return m_strQueue.isEmpty() ? strServer : QStringLiteral("打印机 %1 的%2").arg(m_strQueue, strServer);
}

bool SchedulerLink::Connect(QString& strError)
{
    m_pHttp = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           m_nSilenceSeconds * 1000, nullptr);
    if (!m_pHttp) {
        // libcups names no cause of its own here ("Host is down" for a socket nobody listens on).
        strError = QStringLiteral("无法连接%1").arg(Server());
        return false;
    }
    httpSetTimeout(m_pHttp, m_nSilenceSeconds, GiveUp, nullptr);
    return true;
}

void SchedulerLink::Abort() const
{
    // The socket alone: a blocked read or write then returns at once, and
    // libcups, on its own thread, finds the connection ended.
    if (m_pHttp)
        ::shutdown(httpGetFd(m_pHttp), SHUT_RDWR);
}

bool SchedulerLink::HasSpoken() const
{
    return httpWait(m_pHttp, 0) != 0;
}

bool SchedulerLink::Answered() const
{
    return httpError(m_pHttp) == 0 && httpGetStatus(m_pHttp) != HTTP_STATUS_ERROR;
}

QString SchedulerLink::Failure() const
{
    if (Answered())
        return Refusal();
    // A wait given up: for an answer (ETIMEDOUT), or for room to write (EAGAIN).
    const int nError = httpError(m_pHttp);
    if (nError == ETIMEDOUT || nError == EAGAIN)
        return QStringLiteral("%1 在 %2 秒内没有应答").arg(Server()).arg(m_nSilenceSeconds);
    // libcups then tells the errno of another call ("Success"), or an answer it never had.
    return QStringLiteral("%1 断开了连接").arg(Server());
}

QString SchedulerLink::Refusal() const
{
    // The scheduler's MaxRequestSize, told by HTTP's status, whatever libcups
    // makes of it: its words, "Request Entity Too Large", name no limit.
    if (httpGetStatus(m_pHttp) == HTTP_STATUS_REQUEST_TOO_LARGE)
        return QStringLiteral("打印文档超过了%1 接受的大小").arg(Server());
    switch (cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return NotAccepting();
    case IPP_STATUS_ERROR_NOT_FOUND: return NotFound();
    default:
        return QStringLiteral("打印机 %1 没有接受打印任务：%2")
            .arg(m_strQueue, QString::fromUtf8(cupsLastErrorString()));
    }
}

QByteArray SchedulerLink::QueueOf(const QString& strPrinter)
{
    return strPrinter.section(QLatin1Char('/'), 0, 0).toUtf8();
}

QByteArray SchedulerLink::InstanceOf(const QString& strPrinter)
{
    return strPrinter.section(QLatin1Char('/'), 1).toUtf8();
}

QString SchedulerLink::JobName(const QString& strQueue, int nJobId)
{
    return QStringLiteral("打印机 %1 的作业 %2").arg(strQueue).arg(nJobId);
}

QString SchedulerLink::NotFound() const
{
    // A job the scheduler keeps no record of (it forgets ended jobs at once
    // with PreserveJobHistory off) on a queue that is there.
    if (m_nJobId > 0)
        return QStringLiteral("%1 不存在").arg(JobName(m_strQueue, m_nJobId));
    return QStringLiteral("打印机 %1 不存在").arg(m_strQueue);
}

QString SchedulerLink::NotAccepting() const
{
    return QStringLiteral("打印机 %1 不接受新的打印任务").arg(m_strQueue);
}
