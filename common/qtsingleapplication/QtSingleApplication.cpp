#include "qtsingleapplication/QtSingleApplication.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <QtDebug>

#include <unistd.h>

namespace {
const int kConnectTimeoutMs = 1000;
}

QtSingleApplication::QtSingleApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    m_strServerName = ServerNameFor(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    InitConnection();
}

QtSingleApplication::~QtSingleApplication()
{
    // Only the copy that listens owns the name; a copy that found another one
    // must leave the other's socket alone.
    if (m_pLocalServer != nullptr)
        m_pLocalServer->close();
}

bool QtSingleApplication::IsRunning() const
{
    return m_bRunning;
}

QString QtSingleApplication::ServerNameFor(const QString& strExecutableName)
{
    return QString("%1-%2").arg(strExecutableName).arg(static_cast<qulonglong>(::getuid()));
}

void QtSingleApplication::InitConnection()
{
    m_bRunning = false;

    QLocalSocket socket;
    socket.connectToServer(m_strServerName, QIODevice::ReadWrite);
    if (socket.waitForConnected(kConnectTimeoutMs)) {
        qDebug().noquote() << "\n" + m_strServerName + " already running.\n";
        m_bRunning = true;
        return;   // the socket closes here; nothing is sent to the other copy
    }
    CreateServer();
}

void QtSingleApplication::CreateServer()
{
    m_pLocalServer = new QLocalServer(this);
    // Only this user may connect; anyone else could otherwise poke the service.
    m_pLocalServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pLocalServer, &QLocalServer::newConnection, this, &QtSingleApplication::newConnection);

    if (m_pLocalServer->listen(m_strServerName))
        return;
    if (m_pLocalServer->serverError() == QAbstractSocket::AddressInUseError) {
        // Left behind by a copy that ended without closing its server: nobody
        // answered on it above, so it is stale.
        QLocalServer::removeServer(m_strServerName);
        if (m_pLocalServer->listen(m_strServerName))
            return;
    }
    // The program still runs, but a second start will not find this one.
    qWarning().noquote() << QString("Cannot listen on local socket %1: %2; "
                                    "another start of this program will not be refused.")
                                .arg(m_strServerName, m_pLocalServer->errorString());
}

void QtSingleApplication::newConnection()
{
    if (m_pLocalServer == nullptr)
        return;
    QLocalSocket* pSocket = m_pLocalServer->nextPendingConnection();
    if (pSocket == nullptr)
        return;
    // Nothing is read from a peer, so there is nothing to wait for: waiting
    // would let any local process stall the event loop.
    pSocket->abort();
    pSocket->deleteLater();
    ActiveWindow();
}

void QtSingleApplication::ActiveWindow()
{
    if (!m_bActivationOn || m_pActivationWindow == nullptr)
        return;
    m_pActivationWindow->showMaximized();
    m_pActivationWindow->raise();
    m_pActivationWindow->activateWindow();
}
