#pragma once
// Lets in the connections of the user's own programs, and refuses every
// other (CPendingRefusals), at the same small cost whoever connects: one
// question to the kernel's socket table each (SocketOwner). Where the table
// cannot be asked, /proc/net is read on a thread of its own, once for all
// the connections that wait by then, and the connections wait for it; at
// most kMaxWaiting of them, later ones are refused at once.

#include "SocketOwner.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVector>

class CPendingRefusals;
class QTcpSocket;

class CSenderGate : public QObject
{
    Q_OBJECT
public:
    static const int kMaxWaiting = 64;

    // nRefusalDeadlineMs: how long a refused sender may take to send its head.
    CSenderGate(int nRefusalDeadlineMs, QObject* pParent);
    ~CSenderGate() override;

    // Takes the accepted socket: admitted() gives it back when the user's
    // own program holds its other end; otherwise it is refused.
    void Check(QTcpSocket* pSocket);

    const CPendingRefusals& Refusals() const { return *m_pRefusals; }

signals:
    void admitted(QTcpSocket* pSocket);
    // Whose programs send requests cannot be told, and every request is
    // refused; told again when it can be told once more (bUnknown false).
    void sendersUnknown(bool bUnknown, const QString& strWhy);
    // To the lookup thread: the ends of the connections that wait.
    void lookUp(const QVector<SocketOwner::Ends>& connections);

private:
    void Decide(QTcpSocket* pSocket, const SocketOwner::PeerAnswer& answer);
    void LookedUp(const QVector<SocketOwner::PeerAnswer>& answers);
    // Sends what waits to the lookup thread, unless it is still busy.
    void SendWaiting();

    CPendingRefusals* m_pRefusals;   // child
    QThread m_lookupThread;
    // The connections whose peers are looked up in /proc/net: sent, and waiting to be.
    QVector<QPointer<QTcpSocket>> m_sent;
    QVector<QPointer<QTcpSocket>> m_waiting;
    QVector<SocketOwner::Ends> m_waitingEnds;
    bool m_bSendersUnknown = false;
};
