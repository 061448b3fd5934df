#pragma once
// The in-memory SQLite database of a report run and its one table t_vogPrint,
// into which the data set is loaded so that the report's sort order, groups
// and aggregates are all SQL over it.
//
// Threads: Qt lets a database connection be used only by the thread that made
// it. The engine removes, opens, fills and queries the database on one worker
// thread; every operation that runs SQL first checks that it runs on the
// thread that owns the connection and fails with an error text otherwise
// (never with an empty result).

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

class CVXRFields;
class CVXRDatasource;

class CSqliteMemoryDB
{
public:
    CSqliteMemoryDB();
    virtual ~CSqliteMemoryDB();
    CSqliteMemoryDB(const CSqliteMemoryDB&) = delete;
    CSqliteMemoryDB& operator=(const CSqliteMemoryDB&) = delete;

    // Removes Qt's default connection, and with it the database and its tables.
    void RemoveDatabase();
    // Makes the handle an open in-memory connection on Qt's default connection
    // name. Throws std::runtime_error("Failed to open in-memory database。")
    // when it cannot.
    virtual void openDB();
    bool isOpen() const;
    // Like openDB, but reports failure by its result.
    bool Connect();

    // Drops and creates t_vogPrint: vog_id INTEGER PRIMARY KEY, then one column
    // per named field (REAL for type 1, INTEGER for 3, TEXT otherwise).
    bool createTable(CVXRFields* pFields);
    // Inserts every row of the data set: one prepared batch in one transaction,
    // rolled back when the batch fails.
    bool pushDataIntoTable(CVXRDatasource* pDatasource);

    // Column name at nIndex ("vog_id" at 0); empty outside the list.
    QString FiledAlias(int nIndex) const;
    // The table's columns in table order, "vog_id" first.
    const QStringList& ColumnNames() const { return m_lstColumnNames; }
    // Column type at nIndex; no operation records types, so this is 0.
    int FieldType(int nIndex) const;

    // The connection, for the query service. Use it only after CheckThread.
    QSqlDatabase database() const { return m_db; }
    // True when the calling thread may use the connection (it made it, or
    // there is none yet); otherwise false with strError set.
    bool CheckThread(QString& strError) const;

    static const char* const TableName;   // "t_vogPrint"

private:
    QSqlDatabase m_db;                // invalid until openDB
    QStringList m_lstColumnNames;     // table order, "vog_id" first
    QVector<int> m_vecColumnTypes;    // never filled: FieldType answers 0
};
