#pragma once
// BoundedReply: reads a network reply as its bytes arrive and stops it at the
// bounds of its call, so an endless, trickling or silent server can neither
// fill the memory nor hold the caller.
//
//   QNetworkReply* pReply = manager.get(request);
//   BoundedReply bounded(pReply, NetworkLimits::Current().For(CallKind::Download), strUrl);
//   bounded.Wait(QEventLoop::ExcludeUserInputEvents);
//   if (!bounded.LimitReason().isEmpty()) ... the call failed with that text
//   QByteArray body = bounded.TakeBody();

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
    // A reply that neither sends nor receives a byte for nSilentMs stops too.
    BoundedReply(QNetworkReply* pReply, const CallBounds& bounds, const QString& strUrl, int nSilentMs);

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
};
