#pragma once
// An in-memory table loaded from a fixture below tests/fixtures/groups, with
// the report query and its aggregate copy over it, as a run has them after the
// report query has opened.

#include "db/CVXDb.h"
#include "db/memoryDB/CSqliteMemoryDB.h"
#include "model/VXReport/VXRReport/data/CVXRDatasource.h"

#include <QString>

#include <memory>

namespace GroupsTest {

class LoadedTable
{
public:
    // Reads the fixture, loads it into a fresh in-memory table and makes the
    // report query ("select * from t_vogPrint", kind 98) and its copy.
    bool Load(const QString& strFixture, QString& strError);
    // A new data-access object of kind 98 bound to the table, with the Sql.
    std::unique_ptr<CVXDb> NewDb(const QString& strSql) const;
    // Runs a statement that changes the table.
    bool Execute(const QString& strSql, QString& strError) const;

    CSqliteMemoryDB m_MemoryDb;
    CVXRDatasource m_Datasource;
    std::unique_ptr<CVXDb> m_pReportDb;
    std::unique_ptr<CVXDb> m_pAggregateDb;
};

}  // namespace GroupsTest
