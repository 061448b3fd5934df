#pragma once
// The print service's connection to the task store.
//
// Opened on first use and kept: opening SQLite reads the schema anew each
// time, which would cap the rate of status queries. Each statement still takes
// the store's semaphore. The connection is dropped after an access that
// failed, and opened anew when the file under it was deleted or replaced (the
// new file gets its tables at once). A file SQLite finds corrupt is moved
// aside, kept beside with the moment in its name, and a new store is made.

#include <QString>
#include <functional>
#include <memory>

class VogDB;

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
    // its place: it must give the same result when run again.
    EmResult Run(const std::function<bool(VogDB&)>& access);

    // Told the name a corrupt file was kept under, once it has been moved aside.
    void SetMovedAsideHandler(std::function<void(const QString& strKeptAs)> handler);

private:
    // The open store, or null when it cannot be opened now.
    VogDB* Opened();
    void Drop();
    // True when the corrupt file of the connection is gone from the path:
    // moved aside now, or by another program before.
    bool Renewed(VogDB& db);

    std::unique_ptr<VogDB> m_pStore;
    std::function<void(const QString&)> m_onMovedAside;
};
