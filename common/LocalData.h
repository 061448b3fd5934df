#pragma once
// One row of vog_localdata: what the print client remembers for one template.

#include <QMap>
#include <QString>
#include <memory>

// Base of store records. The two maps are part of the record layout but nothing
// fills or reads them.
class DbBase
{
public:
    struct GETFUN;
    struct SETFUN;

    DbBase() = default;

private:
    QMap<QString, GETFUN*> m_mapGetters;
    QMap<QString, std::shared_ptr<SETFUN>> m_mapSetters;
};

class LocalData : public DbBase
{
public:
    unsigned long getId() const { return m_nId; }
    void setId(unsigned long nId) { m_nId = nId; }

    QString getKey() const { return m_strKey; }
    void setKey(const QString& strKey) { m_strKey = strKey; }

    QString getPaperInfo() const { return m_strPaperInfo; }
    void setPaperInfo(const QString& strInfo) { m_strPaperInfo = strInfo; }

    QString getPrintObjInfo() const { return m_strPrintObjInfo; }
    void setPrintObjInfo(const QString& strInfo) { m_strPrintObjInfo = strInfo; }

    QString getRawPaperInfo() const { return m_strRawPaperInfo; }
    void setRawPaperInfo(const QString& strInfo) { m_strRawPaperInfo = strInfo; }

    QString getRawPrintObjInfo() const { return m_strRawPrintObjInfo; }
    void setRawPrintObjInfo(const QString& strInfo) { m_strRawPrintObjInfo = strInfo; }

private:
    unsigned long m_nId = 0;   // never filled by the store
    QString m_strKey;
    QString m_strPaperInfo;
    QString m_strPrintObjInfo;
    QString m_strRawPaperInfo;
    QString m_strRawPrintObjInfo;
};
