#pragma once
// Tells when the task store's file was written, so that a synchronous
// request is answered as soon as its print client writes the task's end,
// not at the next tick of the poll.
//
// The kernel reports each write (inotify) on the store's folder, for the
// store's file name and its journal's, which SQLite makes and removes beside
// it for every write: whatever file has the name, so a store file replaced or
// made anew is followed without a new watch. Reports that come together are
// told as one. Nothing is watched while no request waits, so an idle service
// does no work for the store.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QSocketNotifier;

class CStoreWatch : public QObject
{
    Q_OBJECT
public:
    explicit CStoreWatch(QObject* pParent = nullptr);
    ~CStoreWatch() override;

    // Watches the writes of the store file strPath; false with why when the
    // kernel gives no watch (too many open, or the folder is gone).
    bool Start(const QString& strPath, QString& strError);
    void Stop();

    // Whether a write has come that changed() has not told yet. Asked after a
    // read of the store: a write the read saw was reported to the watch
    // before its transaction ended, so it is told here when not told before.
    bool HoldsUntoldWrite();

signals:
    void changed();

private:
    // Takes what the kernel reported; a write of the store starts the wait
    // for the reports that come with it.
    void ReadReports();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    QByteArray m_fileName;
    QByteArray m_journalName;
    QTimer m_together;
};
