#include "qtsingleapplication/QtSingleApplication.h"

#include "PrivateFiles.h"
#include "VogDB.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <QtDebug>

#include <sys/socket.h>
#include <unistd.h>

namespace {
const int kConnectTimeoutMs = 1000;
}

QtSingleApplication::QtSingleApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , m_strExecutableName(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
{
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

QString QtSingleApplication::SocketPathFor(const QString& strExecutableName, QString& strError)
{
    const QString strFolder = PrivateFiles::SocketFolder(VogDB::DefaultFolder(), strError);
    if (strFolder.isEmpty())
        return QString();
    return QStringLiteral("%1/%2-%3").arg(strFolder, strExecutableName).arg(static_cast<qulonglong>(::geteuid()));
}

QByteArray QtSingleApplication::GreetingOf(const QString& strExecutableName)
{
    return "vogprint single instance " + strExecutableName.toUtf8() + '\n';
}

void QtSingleApplication::InitConnection()
{
    m_bRunning = false;
    QString strError;
    m_strServerName = SocketPathFor(m_strExecutableName, strError);
    if (m_strServerName.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Cannot have a local socket of this user's own: %1; another start of "
                                               "this program will not be refused.")
                                    .arg(strError);
        return;
    }
    QString strWhy;
    switch (AskRunningCopy(strWhy)) {
    case Copy::Running:
        qDebug().noquote() << "\n" + m_strExecutableName + " already running.\n";
        m_bRunning = true;
        return;   // nothing is sent to the other copy
    case Copy::Stranger:
        qWarning().noquote() << QStringLiteral("The local socket %1 is not a running %2: %3. It is replaced.")
                                    .arg(m_strServerName, m_strExecutableName, strWhy);
        break;
    case Copy::None:
        break;
    }
    CreateServer();
}

QtSingleApplication::Copy QtSingleApplication::AskRunningCopy(QString& strWhy) const
{
    QLocalSocket socket;
    socket.connectToServer(m_strServerName, QIODevice::ReadWrite);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return Copy::None;
    ucred peer{};
    socklen_t nLength = sizeof peer;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &nLength) != 0
        || peer.uid != ::geteuid()) {
        strWhy = QStringLiteral("its listener is of another user (uid %1)").arg(peer.uid);
        return Copy::Stranger;
    }
    const QByteArray greeting = GreetingOf(m_strExecutableName);
    while (socket.bytesAvailable() < greeting.size() && socket.waitForReadyRead(kConnectTimeoutMs)) {
    }
    if (socket.read(greeting.size()) != greeting) {
        strWhy = QStringLiteral("it does not greet as %1 does").arg(m_strExecutableName);
        return Copy::Stranger;
    }
    return Copy::Running;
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
        // Left behind by a copy that ended without closing its server, or not
        // one of ours at all: nobody believable answered on it above.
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
    // The greeting fits the socket's buffer, and nothing is read from a peer:
    // no local process can stall the event loop here.
    connect(pSocket, &QLocalSocket::disconnected, pSocket, &QObject::deleteLater);
    pSocket->write(GreetingOf(m_strExecutableName));
    pSocket->disconnectFromServer();
    if (pSocket->state() == QLocalSocket::UnconnectedState)
        pSocket->deleteLater();   // the peer had gone already: no disconnected signal comes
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
