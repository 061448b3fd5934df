#pragma once
// Application object of the programs that may run only once per user.
//
// Who runs is decided by a lock (InstanceLock) on "<program>.lock" in
// ~/.vogprint, taken before anything else: a later start that finds it held
// ends, whatever the running copy is doing, wherever the environment points.
// The running copy listens on "<program>.socket" beside it, a place only the
// user can reach; a later start hands its arguments over that socket before
// it ends, and the running copy brings its window forward and tells its
// owner (messageReceived).

#include "InstanceLock.h"

#include <QApplication>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QWidget;

class QtSingleApplication : public QApplication
{
    Q_OBJECT
public:
    QtSingleApplication(int& argc, char** argv);
    ~QtSingleApplication() override;

    // True when another copy runs: main then returns at once.
    bool IsRunning() const;

    // Set by main, never by the class: the window a later start brings forward.
    QWidget* m_pActivationWindow = nullptr;   // not owned
    bool m_bActivationOn = true;

    // The lock file and the socket of an executable file name, in the user's
    // own folder.
    static QString LockPathFor(const QString& strExecutableName);
    static QString SocketPathFor(const QString& strExecutableName);

signals:
    // A later start's arguments (its program name left out).
    void messageReceived(const QStringList& arguments);

private slots:
    void newConnection();

private:
    void InitConnection();
    // Hands this start's arguments to the running copy; false with why when
    // nothing listens at its socket (yet).
    bool SendArguments(QString& strWhy) const;
    void CreateServer();
    // Reads a later start's arguments until it closes the connection.
    void ReadMessage(QLocalSocket* pSocket);
    void ActiveWindow();

    bool m_bRunning = false;
    InstanceLock m_lock;
    QLocalServer* m_pLocalServer = nullptr;   // child of the application
    QString m_strExecutableName;
};
