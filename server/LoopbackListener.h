#pragma once
// The print service's endpoint: its port on both loopback addresses,
// 127.0.0.1 and [::1] (where the machine has IPv6 loopback), since what a web
// page calls "localhost" may be either. Each address is listened on by
// itself; one that is taken, or missing (IPv6 turned off), is tried again
// every few seconds, and whose program holds it (listening or only bound),
// or which closed connection keeps it, is looked up for the log, the tooltip
// and the tray. A program of another user there would receive what pages
// send.

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QVector>

class QTcpServer;
class QTcpSocket;

class CLoopbackListener : public QObject
{
    Q_OBJECT
public:
    // How often an address not listened on is tried again, unless the
    // settings (listenRetryMs, ServiceLimits.h) name another.
    static const int kRetryMs = 5000;
    // How soon accepting resumes after it failed, e.g. while the service has
    // no descriptor left for one more connection.
    static const int kAcceptRetryMs = 100;

    struct Address
    {
        enum State {
            Listening,
            Taken,     // by another socket, or not to be listened on now
            Missing,   // the machine has no such address now
        };
        QHostAddress address;
        QTcpServer* pServer = nullptr;   // child of the listener
        State state = Taken;
        QString strHolder;   // another user's program holding it: "uid 4242"; empty otherwise
        bool bAcceptFailing = false;   // told in the log; cleared by the next connection accepted
    };

    CLoopbackListener(quint16 nPort, int nRetryMs, QObject* pParent);

    // The retry the settings file names; kRetryMs when it names none, or no
    // positive number; at most a minute.
    static int ConfiguredRetryMs(const QString& strSettingsPath);

    // Listens on every address not listened on yet; those taken or missing
    // are tried again every nRetryMs. Called once.
    void Listen();
    const QVector<Address>& Addresses() const { return m_addresses; }
    // Listening on every loopback address the machine has.
    bool ListensEverywhere() const;
    // The next connection on either address, or null; null as well while as
    // many connections are open as the service's descriptors allow
    // (OpenConnectionsAllowed): the rest wait in the kernel's queue, and
    // newConnection tells when one has ended.
    QTcpSocket* NextPendingConnection();
    // The connections the service keeps open at once: what its limit on open
    // descriptors leaves once the store, the log, the clients' pipes and the
    // peer lookup have theirs. Past it accepting fails, and a lookup could
    // refuse the user's own request as one of no known program.
    static int OpenConnectionsAllowed();

    // "127.0.0.1", "[::1]": as an address is written before ":<port>".
    static QString Text(const QHostAddress& address);

signals:
    void newConnection();
    // The state of an address changed.
    void changed();
    // A program of another user holds the address: told once for each holder.
    void heldByOther(const QHostAddress& address, const QString& strHolder);

private:
    void ListenOn(Address& address);
    // The server stops accepting at an error it does not count as passing:
    // it resumes soon, or one burst of connections would end the service's
    // listening for good.
    void AcceptFailed(Address& address);
    // The address is taken: logs by whom, and names another user's program.
    void NameHolder(Address& address);
    // "trying again in 5 s"
    QString RetryText() const;

    const quint16 m_nPort;
    const int m_nRetryMs;
    const int m_nOpenAllowed;
    int m_nOpen = 0;
    bool m_bOpenFull = false;   // told in the log; cleared once one has ended
    QVector<Address> m_addresses;
};
