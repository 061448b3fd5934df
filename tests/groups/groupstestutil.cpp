/*
 * Builds the table the group tests run on: fixture JSON is parsed into m_Datasource, loaded into
 * m_MemoryDb, and then two query objects are bound to that table. Load returns false at the first
 * failing step, before either object is made.
 */
#include "groupstestutil.h"

#include "../data/datatestutil.h"
#include "db/CVOGSqlite.h"
#include "testsupport.h"

#include <QFile>

namespace GroupsTest {

bool LoadedTable::Load(const QString& strFixture, QString& strError)
{
    QFile file(VogTest::FixturePath(QStringLiteral("groups/") + strFixture));
    if (!file.open(QIODevice::ReadOnly)) {
        strError = QStringLiteral("cannot read fixture %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    if (!m_Datasource.readJson(QString::fromUtf8(file.readAll()), strError))
        return false;
    if (!DataTest::Load(m_MemoryDb, m_Datasource, strError))
        return false;
    m_pReportDb = NewDb(QStringLiteral("select * from t_vogPrint"));
    m_pAggregateDb = NewDb(QString());
    m_pReportDb->Copy(m_pAggregateDb.get());
    return true;
}

std::unique_ptr<CVXDb> LoadedTable::NewDb(const QString& strSql) const
{
    auto pDb = std::make_unique<CVXDb>();
    pDb->setType(VXDBTypeSqliteMemory);
    pDb->setSql(strSql);
    // Passes the address of a member, so the object must not be used once this LoadedTable is
    // gone. The cast lets the const Execute() change the table.
    pDb->Sqlite->setMomeryDb(const_cast<CSqliteMemoryDB*>(&m_MemoryDb));
    return pDb;
}

bool LoadedTable::Execute(const QString& strSql, QString& strError) const
{
    auto pDb = NewDb(QString());
    return pDb->Execute(strSql, strError);
}

}  // namespace GroupsTest
