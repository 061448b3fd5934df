#pragma once
// A connection record for database kinds other than the in-memory one. In
// this system no such kind connects: the operations are empty, and nothing
// links a record into the process-wide chain.

#include <QMutex>
#include <QString>

class VXDbConnection
{
public:
    VXDbConnection() = default;
    // Takes a kind and five texts and, like the connect operations, keeps
    // nothing of them.
    VXDbConnection(short nKind, const QString& str1, const QString& str2, const QString& str3,
                   const QString& str4, const QString& str5);
    VXDbConnection(const VXDbConnection&) = delete;
    VXDbConnection& operator=(const VXDbConnection&) = delete;

    void AddRef() {}
    void Release() {}
    void GetConnectionInfo(QString&) {}
    bool Connect(const QString&) { return false; }
    bool ConnectOLEDB(QString&) { return false; }
    bool ConnectOracle(QString&) { return false; }
    bool ConnectSybase(QString&) { return false; }
    void Disconnect() {}
    void DisconnectOLEDB() {}
    void DisconnectOracle() {}
    void DisconnectSybase() {}
    void SetGlobalConnInfo() {}

    VXDbConnection* getNext() const { return m_pNext; }

private:
    short m_nKind = 0;
    QString m_strConnection1;
    QString m_strConnection2;
    QString m_strConnection3;
    QString m_strConnection4;
    QString m_strConnection5;
    QString m_strConnection6;
    QString m_strConnection7;
    QMutex m_mutex;
    bool m_bFlag1 = false;
    qint64 m_llValue = 0;
    VXDbConnection* m_pNext = nullptr;   // next record of the process-wide chain
    bool m_bFlag2 = false;
};

// Head of the process-wide chain of connection records; nothing fills it.
extern VXDbConnection* g_pVXDbConnectionChain;
