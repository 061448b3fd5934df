#pragma once
// The print service's connection to the task store.
//
// Opened on first use and kept: opening SQLite reads the schema anew each
// time, which would cap the rate of status queries. Each statement still takes
// the store's semaphore. The connection is dropped after an access that
// failed, and opened anew when the file under it was deleted or replaced (the
// new file gets its tables at once). A file SQLite finds corrupt is moved
// aside, kept beside with the moment in its name, and a new store is made. A
// store folder or file that is not the user's alone is not used: the user is
// told once, until the store opens again. The folder is looked at before each
// access, so one opened to others since is judged again before anything is
// stored there. The tasks at work in a folder set aside are carried into the
// new store before the access that found it runs, so their clients' writes
// and the service's reads meet again. The user is also told of each folder
// set aside for being open to others, with what it holds and which tasks were
// carried, and once when the store goes on without its semaphore, the
// system's semaphore sets being used up.

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class VogDB;

// What the service tells the user about its store.
struct StoreNotice
{
    enum Kind {
        MovedAside,       // strDetail: the name the corrupt file is kept under
        Refused,          // strDetail: why the folder or file is not used
        FolderSetAside,   // strDetail: the name a folder open to others is kept under
        Unguarded,        // the store goes on without its semaphore (the log says why)
    };
    Kind kind;
    QString strDetail;
    QStringList left;       // FolderSetAside: the files of the user's it holds, by name
    QStringList carried;    // FolderSetAside: the tasks at work carried into the new store
    QString strNotCarried;  // FolderSetAside: why its tasks at work could not be carried
};

class CServiceStore
{
public:
    CServiceStore();
    ~CServiceStore();
    CServiceStore(const CServiceStore&) = delete;
    CServiceStore& operator=(const CServiceStore&) = delete;

    enum EmResult {
        Ran,
        NoStore,   // the store did not open
        Failed,    // the access returned false
    };

    // Runs one access (one to three statements) on the open store. An access
    // that found the file corrupt runs once more, on the new store made in
    // its place, and one the store refused once more on a new connection: it
    // must give the same result when run again.
    EmResult Run(const std::function<bool(VogDB&)>& access);

    // Told when a corrupt file or an open folder has been moved aside, when
    // the store is refused (once for each reason, until it opens again) and
    // when it goes on without its semaphore.
    void SetNoticeHandler(std::function<void(const StoreNotice&)> handler);

    // Where the store's folder was last set aside to; empty while it never was.
    QString FolderMovedTo() const { return m_strFolderMovedTo; }

private:
    // The open store, or null when it cannot be opened now.
    VogDB* Opened();
    void Drop();
    // True when the corrupt file of the connection is gone from the path:
    // moved aside now, or by another program before.
    bool Renewed(VogDB& db);

    void Notify(const StoreNotice& notice);
    void Notify(StoreNotice::Kind kind, const QString& strDetail);
    // The files of the user's a folder set aside holds: the store, the
    // service's and the print client's settings.
    static QStringList LeftIn(const QString& strFolder);
    // The notice of the folders set aside since the last call, their tasks
    // at work carried into the open store (none: they were not). A client's
    // write that comes between the folder's move and the carry finds no task:
    // its task is told lost once the client has ended.
    void TakeFoldersSetAside(VogDB* pOpened);
    // Tells of the folders set aside and of the semaphore, each once.
    void NotifyFolderAndSemaphore();

    std::unique_ptr<VogDB> m_pStore;
    std::function<void(const StoreNotice&)> m_onNotice;
    QString m_strToldRefusal;   // the refusal the user was last told of
    bool m_bToldUnguarded = false;
    QVector<StoreNotice> m_setAside;   // folders set aside, not told yet
    QString m_strFolderMovedTo;
};
