#pragma once
// Access to the per-user task store ~/.vogprint/vogPrinter.db, shared by the
// print service, the print client and the task viewer.
//
// Use one object per block on the stack: construct, Open, one to three
// operations, Close. Every statement, table creation and the journal setting
// included, is prepared and run under a system semaphore, so no two statements
// of any of the programs overlap. The wait for the semaphore has a time limit:
// a program that holds it and is stopped fails the statements of the others
// instead of blocking them for ever.

#include "CRequestInfo.h"
#include "LocalData.h"
#include "StoreSemaphore.h"

#include <QHash>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <memory>
#include <sys/types.h>

class QSqlDatabase;

class VogDB
{
public:
    VogDB();
    ~VogDB();
    VogDB(const VogDB&) = delete;
    VogDB& operator=(const VogDB&) = delete;

    // The store folder and file of the current user.
    static QString DefaultFolder();
    static QString DefaultFilePath();
    // The key of the store's semaphore that programs taking it through
    // QSystemSemaphore use, one per user. What is found for it is taken only
    // when it is the user's alone, and the user's own semaphore lies in the
    // store's folder (StoreSemaphore): another user can neither block nor
    // release this user's store.
    static QString SemaphoreKey();

    // How long a statement of this process waits for the semaphore before it
    // fails; kDefaultSemaphoreWaitMs unless the program sets another.
    static const int kDefaultSemaphoreWaitMs = 10000;
    static void SetSemaphoreWaitLimit(int nMs);
    static int SemaphoreWaitLimit();
    // How long one attempt of a statement waits while a program outside ours
    // (a database tool) holds the file locked; a statement makes four
    // attempts. Set for connections opened after the call.
    static const int kDefaultBusyTimeoutMs = 2000;
    static void SetBusyTimeout(int nMs);

    // An empty path means the default file (its folder is made when missing;
    // an existing one is used as PrivateFiles::UseFolder says). A new file is
    // the user's alone (0600); an existing one, and its journal or
    // write-ahead log, only when it is a regular file of the user; one others
    // may read is copied to a new file of the user's alone first. A symbolic
    // link at the path is not followed, and the store does not open. Both
    // tables are made when missing, so a new file, or one made anew after the
    // old was deleted, works at once.
    bool Open(QString strPath = QString());
    void Close();

    // Whether the path now names another file than the one opened, or none: the
    // file was deleted, or moved aside and made anew, under this connection.
    bool IsFileReplaced() const;
    // Whether a statement of this connection found the file corrupt, or not a
    // database at all.
    bool FoundCorrupt() const { return m_bFoundCorrupt; }
    // Whether the last failure of this object was the store taking no writes
    // at all (a read-only file or folder, a file that cannot be opened) rather
    // than another program holding it for a while: trying again soon will not
    // help.
    bool RefusedWrite() const { return m_bRefusedWrite; }
    // Why the last Open did not use the store's folder or file: it could not
    // be made, or is not the user's alone (another user's, a link, no folder
    // or file); empty otherwise.
    QString Refusal() const { return m_strRefusal; }
    // Whether that was the folder's: trying again will not help until the
    // print service has judged the folder.
    bool FolderRefused() const { return m_bFolderRefused; }
    // Copies the tasks at work (waiting, running, printed from a preview that
    // may still be open) of the store file strFromPath into this store, each
    // once: their clients go on writing them here when the store's folder
    // was set aside. That file is read only when it, its journal and its
    // write-ahead log are the user's own, as Open asks. The identifiers of
    // the tasks carried; false with why.
    bool CarryTasksAtWork(const QString& strFromPath, QStringList& carried, QString& strError);

    // Closes the connection and renames the file it opened (and its journal)
    // to a name beside it with the moment in it, under the semaphore, so that
    // the next Open makes a new store. Nothing is moved when the path names
    // another file by now. False with the reason when nothing was moved.
    bool MoveFileAside(QString& strKeptAs, QString& strError);

    bool InitRequestInfoTable();
    bool InitLocalDataTable();

    // What a read of task rows fills: every column, or all but the request text
    // and the error text (left empty), which may be as long as a request may
    // be. The print service decides by a task's state and client alone and
    // reads rows on its one thread: it reads the state.
    enum class TaskColumns {
        All,
        State,
    };

    // Conditions are made by our own code: column names, =, AND and an optional
    // ORDER BY, with a ? for every value; the values are bound in order.
    bool ReadRequestInfo(const std::shared_ptr<CRequestInfo>& pInfo, const QString& strCondition,
                         const QVariantList& values, TaskColumns columns = TaskColumns::All);
    bool ReadRequestInfo(QVector<std::shared_ptr<CRequestInfo>>& list, const QString& strCondition,
                         const QVariantList& values, TaskColumns columns = TaskColumns::All);
    // Only the state of one task (and its error id, which tells a print
    // that may have printed): status queries come often, and the full row's
    // times cost more to read than everything else of an answer. A task that
    // matches no row leaves both as they were.
    bool ReadRequestStatus(const QString& strTaskUUID, CRequestInfo::EmPrintStatus& emStatus,
                           QString* pStrErrorId = nullptr);
    // The tasks of one service in one state, newest first.
    bool ReadRequestInfoByPrintStatus(QVector<std::shared_ptr<CRequestInfo>>& list,
                                      const QString& strServiceUUID,
                                      const CRequestInfo::EmPrintStatus& emStatus,
                                      TaskColumns columns = TaskColumns::All);
    bool WriteRequestInfo(const CRequestInfo& info);
    // Writes the columns that change during a task's life: times, state, error,
    // the client's pid and start moment. A task in an end state is left as it
    // is: pRowsChanged, when given, then receives 0, as for a task with no row.
    bool UpdateRequestInfo(const CRequestInfo& info, int* pRowsChanged = nullptr);
    // The print client the service started for a task, recorded the moment it
    // starts; a task in an end state is left as it is.
    bool RecordPrintClient(const QString& strTaskUUID, qint64 nPid, qint64 nStartTicks);
    bool UpdateRequestInfo(const QMap<QString, QVariant>& set, const QMap<QString, QVariant>& where);

    bool ReadLocalData(LocalData* pData, const QString& strCondition, const QVariantList& values);
    bool WriteLocalData(const QMap<QString, QVariant>& columns);
    bool WriteLocalData(const LocalData& data);
    bool UpdateLocalData(const LocalData& data);
    // With insertIfMissing, a row is inserted (from set and where together) when
    // the update ran and changed no row.
    bool UpdateLocalData(const QMap<QString, QVariant>& set, const QMap<QString, QVariant>& where,
                         bool insertIfMissing);
    bool RemoveAllLocalData(QString& strKey);

    bool Get(QString strName, DbBase* pRecord);
    bool Set(QString strName, DbBase& record);

    static StoreSemaphore m_semSqlite;

private:
    // A task row read into a record, its columns in the order of the task selection.
    static void FillTask(const QSqlQuery& query, CRequestInfo& info);
    QSqlDatabase Connection() const;
    // The frame of every statement: acquire, prepare and bind, execute, read the
    // rows (when given), finish, release. A busy or locked file is tried again a
    // few times; any other failure, or the last busy one, is logged and false.
    bool Run(const QString& strSql, const QVariantList& values,
             const std::function<void(QSqlQuery&)>& readRows = nullptr, int* pRowsAffected = nullptr);
    // One attempt; an invalid error means the statement ran.
    QSqlError RunOnce(const QString& strSql, const QVariantList& values,
                      const std::function<void(QSqlQuery&)>& readRows, int* pRowsAffected);
    bool CreateTable(const QString& strSql);
    bool ReadRequestRows(const QString& strSql, const QVariantList& values,
                         const std::function<void(QSqlQuery&)>& readRow);
    bool RunColumnMapUpdate(const QString& strTable, const QMap<QString, QVariant>& set,
                            const QMap<QString, QVariant>& where, int* pRowsAffected);
    // The statement of that text on the open connection, prepared at its first
    // use; false with the query's error when it cannot be prepared.
    bool Prepared(const QString& strSql, QSqlQuery*& pQuery, QSqlError& error);

    bool EnsureTables();
    // Whether the store file at the path, its journal and write-ahead log
    // (those that exist) are the user's own and no link; false with why.
    static bool IsOwnStore(const QString& strPath, QString& strError);
    // Puts a copy of the user's alone in the place of a store file others may
    // read; false, with the refusal, when that cannot be done now.
    bool CopyIfOthersMayRead(const QString& strPath);

    QString m_strConnectionName;
    QString m_strPath;          // the file opened
    dev_t m_fileDevice = 0;     // and its identity at that moment
    ino_t m_fileInode = 0;
    bool m_bFoundCorrupt = false;
    bool m_bRefusedWrite = false;
    bool m_bFolderRefused = false;
    QString m_strRefusal;
    // Prepared statements by their text, kept while the connection is open: a
    // program that keeps the store open (the print service answering status
    // queries) runs the same few statements over and over.
    QHash<QString, QSqlQuery> m_statements;
};
