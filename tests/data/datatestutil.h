#pragma once
// Loading of the data fixtures into the in-memory table, shared by the data tests.

#include <QString>
#include <QVariantList>
#include <QVector>

class CSqliteMemoryDB;
class CVXRDatasource;

namespace DataTest {

// Reads a fixture below tests/fixtures/data into the data set.
bool ReadFixture(const QString& strName, CVXRDatasource& datasource, QString& strError);

// The engine's load sequence: remove, open, create, insert.
bool Load(CSqliteMemoryDB& db, CVXRDatasource& datasource, QString& strError);

// Reads a fixture and loads it.
bool LoadFixture(const QString& strName, CSqliteMemoryDB& db, CVXRDatasource& datasource,
                 QString& strError);

// Runs a statement on the default connection and returns its rows.
QVector<QVariantList> Rows(const QString& strSql, QString& strError);

}  // namespace DataTest
