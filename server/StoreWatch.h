#pragma once
// Tells when the task store's file was written, so that a synchronous
// request is answered as soon as its print client writes the task's end,
// not at the next tick of the poll.
//
// The kernel reports each write (inotify, through QFileSystemWatcher): the
// file's own changes, and the journal SQLite makes and removes beside it for
// every write. Reports that come together are told as one. Nothing is watched
// while no request waits, so an idle service does no work for the store.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

class CStoreWatch : public QObject
{
    Q_OBJECT
public:
    explicit CStoreWatch(QObject* pParent = nullptr);

    // Watches the store file of strPath and its folder; a file made later, or
    // made anew after a delete, is watched as soon as the folder shows it.
    void Start(const QString& strPath);
    void Stop();

signals:
    void changed();

private:
    void WatchFile();

    QFileSystemWatcher m_watcher;
    QString m_strPath;
    QTimer m_together;
};
