#pragma once
// Application object of the programs that may run only once per user: a second
// start finds the first over a local socket and ends.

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

    // Name of the local socket for an executable file name: one per user, so
    // copies of different users never meet.
    static QString ServerNameFor(const QString& strExecutableName);

private slots:
    void newConnection();

private:
    void InitConnection();
    void CreateServer();
    void ActiveWindow();

    bool m_bRunning = false;
    QLocalServer* m_pLocalServer = nullptr;   // child of the application
    QString m_strServerName;
};
