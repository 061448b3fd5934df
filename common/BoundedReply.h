#pragma once
// BoundedReply: reads a network reply as its bytes arrive and stops it at the
// bounds of its call, so an endless, trickling or silent server can neither
// fill the memory nor hold the caller.
//
//   ArrivingBytes arriving(request.url());   // before the request goes
//   QNetworkReply* pReply = manager.get(request);
//   BoundedReply bounded(pReply, NetworkLimits::Current().For(CallKind::Download), strUrl, nSilentMs, arriving);
//   bounded.Wait(QEventLoop::ExcludeUserInputEvents);
//   if (!bounded.LimitReason().isEmpty()) ... the call failed with that text
//   QByteArray body = bounded.TakeBody();

#include "ArrivingBytes.h"
#include "NetworkLimits.h"

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QNetworkReply;

class BoundedReply : public QObject
{
public:
    // strUrl is named in the text of a refusal as SecretMask::NamedAddress names it.
    // A reply that neither sends nor receives a byte for nSilentMs stops too:
    // the bytes of its connection count as they arrive (arriving, looked at a
    // few times within the limit), besides the reply's own progress.
    BoundedReply(QNetworkReply* pReply, const CallBounds& bounds, const QString& strUrl, int nSilentMs,
                 const ArrivingBytes& arriving);

    // Returns when the reply has finished, was stopped at a bound, or when
    // cancelled (polled while waiting) returned true; then the reply is aborted.
    void Wait(QEventLoop::ProcessEventsFlags flags, const std::function<bool()>& cancelled = {});

    // Why the reply was stopped at a bound, or empty.
    const QString& LimitReason() const { return m_strLimitReason; }
    // The bytes read; empty after a stop at a bound.
    QByteArray TakeBody();

private:
    void CheckClaimedLength();
    void ReadAvailable();
    void Stop(const QString& strReason);

    QNetworkReply* m_pReply;
    CallBounds m_bounds;
    QString m_strAddress;
    QByteArray m_body;
    QString m_strLimitReason;
    QTimer m_deadline;
    QTimer m_silence;
    ArrivingBytes m_arriving;
    qint64 m_nArrived = 0;
    QTimer m_arrivalLook;
};
