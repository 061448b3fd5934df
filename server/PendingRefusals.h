#pragma once
// The connections of senders the service refuses (another user's programs,
// ends that have gone). Each is answered with its refusal once its request's
// head has come, so a sender still writing its request reads the reason
// rather than a reset connection; at its deadline; or at once, when its head
// passes kMaxHeadBytes or kMaxPending refusals already wait. Nothing a
// refused sender sends is kept: a refusal costs its descriptor and a few
// bytes, and nothing of the request budget, however many senders try.

#include <QObject>
#include <QString>

class QTcpSocket;

class CPendingRefusals : public QObject
{
    Q_OBJECT
public:
    static const int kMaxPending = 32;
    static const int kMaxHeadBytes = 64 * 1024;

    // nDeadlineMs: how long a refused sender may take to send its head.
    CPendingRefusals(int nDeadlineMs, QObject* pParent);

    // Takes the socket over and answers it with the refusal as told above.
    void Refuse(QTcpSocket* pSocket, const QString& strRefusal);
    // Refusals whose connection is still open.
    int Pending() const { return m_nPending; }

private:
    friend class CRefusal;
    const int m_nDeadlineMs;
    int m_nPending = 0;
};
