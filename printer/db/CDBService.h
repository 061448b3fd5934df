#pragma once
// The abstract query service under a data-access object.

#include <QString>

class CDBService
{
public:
    CDBService() = default;
    virtual ~CDBService() { CDBService::closeDB(); }
    CDBService(const CDBService&) = delete;
    CDBService& operator=(const CDBService&) = delete;

    virtual void openDB() = 0;
    virtual void closeDB() {}

    QString getLastErr() const { return m_strLastErr; }

protected:
    QString m_strLastErr;   // error text of the last failed operation
};
