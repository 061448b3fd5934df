/*
 * Carries a JSON fixture from disk into the in-memory table and reads tables back for comparison.
 * The file's text fills a CVXRDatasource, whose field list shapes the table before its rows are
 * pushed in. A step that fails ends the chain, with the reason passed out through strError.
 * Queries run on Qt's default connection and not through a CSqliteMemoryDB.
 */
#include "datatestutil.h"

#include "db/memoryDB/CSqliteMemoryDB.h"
#include "model/VXReport/VXRReport/data/CVXRDatasource.h"
#include "testsupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <exception>

namespace DataTest {

bool ReadFixture(const QString& strName, CVXRDatasource& datasource, QString& strError)
{
    QFile file(VogTest::FixturePath(QStringLiteral("data/") + strName));
    if (!file.open(QIODevice::ReadOnly)) {
        strError = QStringLiteral("cannot read fixture %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return datasource.readJson(QString::fromUtf8(file.readAll()), strError);
}

bool Load(CSqliteMemoryDB& db, CVXRDatasource& datasource, QString& strError)
{
    // Removing the old database first lets one object be loaded again, even on another thread than
    // before.
    db.RemoveDatabase();
    try {
        db.openDB();
    } catch (const std::exception& e) {
        strError = QString::fromUtf8(e.what());
        return false;
    }
    if (!db.createTable(datasource.getFields())) {
        strError = QStringLiteral("createTable failed");
        return false;
    }
    if (!db.pushDataIntoTable(&datasource)) {
        strError = QStringLiteral("pushDataIntoTable failed");
        return false;
    }
    return true;
}

bool LoadFixture(const QString& strName, CSqliteMemoryDB& db, CVXRDatasource& datasource,
                 QString& strError)
{
    return ReadFixture(strName, datasource, strError) && Load(db, datasource, strError);
}

QVector<QVariantList> Rows(const QString& strSql, QString& strError)
{
    QVector<QVariantList> rows;
    QSqlQuery query(QSqlDatabase::database());
    // An empty result alone is no sign of failure; strError is written only when the statement
    // fails.
    if (!query.exec(strSql)) {
        strError = query.lastError().text();
        return rows;
    }
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row.append(query.value(i));
        rows.append(row);
    }
    return rows;
}

}  // namespace DataTest
