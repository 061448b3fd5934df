#include "ServiceStore.h"

#include "OriginGuard.h"
#include "PrivateFiles.h"
#include "VogDB.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

CServiceStore::CServiceStore() = default;

CServiceStore::~CServiceStore()
{
    Drop();
}

void CServiceStore::SetNoticeHandler(std::function<void(const StoreNotice&)> handler)
{
    m_onNotice = std::move(handler);
}

void CServiceStore::Notify(const StoreNotice& notice)
{
    if (m_onNotice)
        m_onNotice(notice);
}

void CServiceStore::Notify(StoreNotice::Kind kind, const QString& strDetail)
{
    StoreNotice notice{};
    notice.kind = kind;
    notice.strDetail = strDetail;
    Notify(notice);
}

QStringList CServiceStore::LeftIn(const QString& strFolder)
{
    // By name alone: nothing in a folder others could write in is opened.
    QStringList left;
    // The tasks and page settings, the pages allowed or refused, the print client's settings.
    for (const QString& strName : {QFileInfo(VogDB::DefaultFilePath()).fileName(),
                                   QFileInfo(COriginGuard::DefaultSettingsPath()).fileName(),
                                   QStringLiteral("VogPrint.ini")}) {
        if (QFileInfo::exists(QDir(strFolder).filePath(strName)))
            left << strName;
    }
    return left;
}

VogDB* CServiceStore::Opened()
{
    // The folder may have been opened to others since the store opened in
    // it (a chmod): it is judged again before anything is stored there.
    if (m_pStore && !PrivateFiles::IsUsableFolder(VogDB::DefaultFolder())) {
        qWarning().noquote() << "The task store's folder is no longer the user's alone; it is judged again.";
        Drop();
    }
    if (m_pStore && m_pStore->IsFileReplaced()) {
        // Statements on the old file would read what nobody sees any more and
        // fail to write; the file now at the path is the store.
        qWarning().noquote() << "The task store file was deleted or replaced; the store is opened anew.";
        Drop();
    }
    if (!m_pStore) {
        auto pStore = std::make_unique<VogDB>();
        bool bOpen = pStore->Open();
        if (!bOpen && pStore->FoundCorrupt() && Renewed(*pStore))
            bOpen = pStore->Open();
        if (!bOpen) {
            const QString strRefusal = pStore->Refusal();
            if (!strRefusal.isEmpty() && strRefusal != m_strToldRefusal)
                Notify(StoreNotice::Refused, strRefusal);
            m_strToldRefusal = strRefusal;
            pStore->Close();
            return nullptr;
        }
        m_strToldRefusal.clear();
        m_pStore = std::move(pStore);
        TakeFoldersSetAside(m_pStore.get());
    }
    return m_pStore.get();
}

void CServiceStore::TakeFoldersSetAside(VogDB* pOpened)
{
    for (const QString& strKeptAs : PrivateFiles::TakeFoldersSetAside()) {
        m_strFolderMovedTo = strKeptAs;
        StoreNotice notice{};
        notice.kind = StoreNotice::FolderSetAside;
        notice.strDetail = strKeptAs;
        notice.left = LeftIn(strKeptAs);
        const QString strKeptStore = QDir(strKeptAs).filePath(QFileInfo(VogDB::DefaultFilePath()).fileName());
        if (!pOpened)
            notice.strNotCarried = QStringLiteral("no task store opened after it");
        else if (QFileInfo::exists(strKeptStore) && !pOpened->CarryTasksAtWork(strKeptStore, notice.carried, notice.strNotCarried))
            qWarning().noquote() << QStringLiteral("The tasks at work in %1 are not carried into the new task store: %2")
                                        .arg(strKeptStore, notice.strNotCarried);
        else if (!notice.carried.isEmpty())
            qInfo().noquote() << QStringLiteral("Tasks carried from %1 into the new task store: %2.")
                                     .arg(strKeptStore, notice.carried.join(QStringLiteral(", ")));
        m_setAside << notice;
    }
}

void CServiceStore::Drop()
{
    if (m_pStore)
        m_pStore->Close();
    m_pStore.reset();
}

void CServiceStore::NotifyFolderAndSemaphore()
{
    // A folder set aside where no store opened after holds its tasks still.
    TakeFoldersSetAside(nullptr);
    QVector<StoreNotice> setAside;
    setAside.swap(m_setAside);
    for (const StoreNotice& notice : qAsConst(setAside))
        Notify(notice);
    const bool bUnguarded = VogDB::m_semSqlite.Unguarded();
    if (bUnguarded && !m_bToldUnguarded)
        Notify(StoreNotice::Unguarded, QString());
    m_bToldUnguarded = bUnguarded;
}

CServiceStore::EmResult CServiceStore::Run(const std::function<bool(VogDB&)>& access)
{
    const auto notify = qScopeGuard([this] { NotifyFolderAndSemaphore(); });
    for (int nRun = 1;; ++nRun) {
        VogDB* pDb = Opened();
        if (!pDb)
            return NoStore;
        if (access(*pDb))
            return Ran;
        // SQLite opens a store that takes no writes read-only, and the
        // connection stays so once the store takes writes again: a refused
        // access is tried once more on a connection of its own.
        const bool bAgain = (pDb->FoundCorrupt() && Renewed(*pDb)) || pDb->RefusedWrite();
        Drop();
        if (!bAgain || nRun == 2)
            return Failed;
    }
}

bool CServiceStore::Renewed(VogDB& db)
{
    QString strKeptAs;
    QString strError;
    if (!db.MoveFileAside(strKeptAs, strError)) {
        qWarning().noquote() << "The corrupt task store was not moved aside:" << strError;
        return db.IsFileReplaced();
    }
    qWarning().noquote() << "The task store was corrupt: it is kept as" << strKeptAs << "and a new store was made.";
    Notify(StoreNotice::MovedAside, strKeptAs);
    return true;
}
