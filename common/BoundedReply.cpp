#include "BoundedReply.h"

#include "SecretMask.h"

#include <QNetworkReply>

namespace {

const QString kTooLarge = QStringLiteral("下载的数据超过上限 %1 MiB：%2");
const QString kTooSlow = QStringLiteral("下载未能在 %1 秒内完成：%2");
const QString kSilent = QStringLiteral("服务器在 %1 秒内没有发来任何数据：%2");
const int kCancelPollMs = 50;
// How often the connection's bytes are looked at: four times within the
// silence limit, at most once a second, so the limit ends at most a quarter
// (a second) late after the last byte.
const int kArrivalLooksPerLimit = 4;
const int kArrivalLookMaxMs = 1000;

}  // namespace

BoundedReply::BoundedReply(QNetworkReply* pReply, const CallBounds& bounds, const QString& strUrl, int nSilentMs,
                           const ArrivingBytes& arriving)
    : m_pReply(pReply), m_bounds(bounds),
      m_strAddress(SecretMask::NamedAddress(strUrl)), m_arriving(arriving)
{
    connect(pReply, &QNetworkReply::metaDataChanged, this, &BoundedReply::CheckClaimedLength);
    connect(pReply, &QNetworkReply::readyRead, this, &BoundedReply::ReadAvailable);
    // Our own watch rather than the request's transfer timeout: Qt ends that
    // one as an abort, whose text says the call was cancelled.
    m_silence.setSingleShot(true);
    m_silence.setTimerType(Qt::PreciseTimer);
    const QString strSeconds = QString::number(nSilentMs / 1000.0);
    connect(&m_silence, &QTimer::timeout, this, [this, strSeconds] { Stop(kSilent.arg(strSeconds, m_strAddress)); });
    const auto heard = [this] {
        if (m_silence.isActive())
            m_silence.start();
    };
    connect(pReply, &QNetworkReply::metaDataChanged, this, heard);
    connect(pReply, &QNetworkReply::downloadProgress, this, heard);
    connect(pReply, &QNetworkReply::uploadProgress, this, heard);
    // Qt tells of nothing before the answer's head is whole: a server that
    // sends its head a byte at a time is heard through its connection.
    connect(&m_arrivalLook, &QTimer::timeout, this, [this, heard] {
        const qint64 nArrived = m_arriving.Received();
        if (nArrived != m_nArrived) {
            m_nArrived = nArrived;
            heard();
        }
    });
    m_arrivalLook.start(qBound(1, nSilentMs / kArrivalLooksPerLimit, kArrivalLookMaxMs));
    m_silence.start(nSilentMs);
    m_deadline.setSingleShot(true);
    // Precise: a coarse timer may fire up to 5 % early, ending a "3 s" download after 2.85 s.
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this,
            [this] { Stop(kTooSlow.arg(m_bounds.nSeconds).arg(m_strAddress)); });
    m_deadline.start(m_bounds.nSeconds * 1000);
}

void BoundedReply::Wait(QEventLoop::ProcessEventsFlags flags, const std::function<bool()>& cancelled)
{
    if (!m_pReply->isFinished()) {
        QEventLoop loop;
        connect(m_pReply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer cancelPoll;
        if (cancelled) {
            connect(&cancelPoll, &QTimer::timeout, &loop, [this, &cancelled] {
                if (cancelled())
                    m_pReply->abort();
            });
            cancelPoll.start(kCancelPollMs);
        }
        loop.exec(flags);
    }
    m_deadline.stop();
    m_silence.stop();
    m_arrivalLook.stop();
    if (m_strLimitReason.isEmpty())
        ReadAvailable();   // what came with the end of the reply
}

QByteArray BoundedReply::TakeBody()
{
    QByteArray body;
    body.swap(m_body);
    return body;
}

void BoundedReply::CheckClaimedLength()
{
    // The claim only lets a plainly oversized answer go before its first byte;
    // the bytes themselves are counted below.
    const QVariant length = m_pReply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_bounds.nMaxBytes)
        Stop(kTooLarge.arg(m_bounds.nMaxBytes >> 20).arg(m_strAddress));
}

void BoundedReply::ReadAvailable()
{
    if (!m_strLimitReason.isEmpty())
        return;
    const qint64 nAvailable = m_pReply->bytesAvailable();
    if (nAvailable <= 0)
        return;
    if (m_body.size() + nAvailable > m_bounds.nMaxBytes) {
        Stop(kTooLarge.arg(m_bounds.nMaxBytes >> 20).arg(m_strAddress));
        return;
    }
    m_body += m_pReply->read(nAvailable);
}

void BoundedReply::Stop(const QString& strReason)
{
    if (!m_strLimitReason.isEmpty())
        return;
    m_strLimitReason = strReason;
    m_body = QByteArray();   // frees the memory at once
    m_deadline.stop();
    m_silence.stop();
    m_arrivalLook.stop();
    m_pReply->abort();
}
