#pragma once
// Tells the copy that runs when its lock file may no longer be at its name:
// the file renamed, removed, given a second name or other modes, its folder
// renamed or removed (inotify), or, on a file system whose changes made
// elsewhere the kernel does not report (a home on a network share), every
// few seconds. Reports that come together (a folder removed file by file)
// are told once, when they have settled: a lock made anew at once would keep
// a folder being removed from going.

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QSocketNotifier;

class InstanceWatch : public QObject
{
    Q_OBJECT
public:
    static const int kLookMs = 5000;
    static const int kSettleMs = 100;

    explicit InstanceWatch(QObject* pParent = nullptr);
    ~InstanceWatch() override;

    // Watches the file and its folder, as the names now lead; the file's old
    // watches end.
    void Watch(const QString& strFile);
    // How often it looks without a report (kLookMs): a test makes it longer
    // than its waits, so that only the kernel's reports can tell.
    void SetLookMs(int nLookMs) { m_look.setInterval(nLookMs); }

signals:
    void mayHaveMoved();

private:
    void ReadReports();
    void Close();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    QTimer m_look;
    QTimer m_settle;
};
