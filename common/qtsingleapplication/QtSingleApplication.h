#pragma once
// Application object of the programs that may run only once per user: a second
// start finds the first over a local socket and ends.
//
// The socket lies in a folder only the user can write (XDG_RUNTIME_DIR, else
// the task store's folder), so nobody else can take its name first; and a
// copy found there is believed only when its peer is of this user and greets
// as this program does. Anything else at the name is replaced.

#include <QApplication>
#include <QString>

class QLocalServer;
class QWidget;

class QtSingleApplication : public QApplication
{
    Q_OBJECT
public:
    QtSingleApplication(int& argc, char** argv);
    ~QtSingleApplication() override;

    // True when another copy answered at construction; main then returns at once.
    bool IsRunning() const;

    // Set by main, never by the class: the window a later start brings forward.
    QWidget* m_pActivationWindow = nullptr;   // not owned
    bool m_bActivationOn = true;

    // The local socket's path for an executable file name, one per user; empty
    // with why when the user has no folder of their own for it.
    static QString SocketPathFor(const QString& strExecutableName, QString& strError);
    // What a running copy sends each later start, first thing.
    static QByteArray GreetingOf(const QString& strExecutableName);

private slots:
    void newConnection();

private:
    enum class Copy { None, Running, Stranger };

    void InitConnection();
    // Who answers at the socket's name; why it is not believed, for a stranger.
    Copy AskRunningCopy(QString& strWhy) const;
    void CreateServer();
    void ActiveWindow();

    bool m_bRunning = false;
    QLocalServer* m_pLocalServer = nullptr;   // child of the application
    QString m_strExecutableName;
    QString m_strServerName;
};
