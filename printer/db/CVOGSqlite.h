#pragma once
// The query service of a data-access object over the in-memory database:
// runs one statement at a time and keeps its result with a row count and a
// cursor.
//
// The result is read forward only, so walking a large result keeps one row
// in memory, not all of them; a move backwards runs the statement again and
// walks forward to the row, which gives the same row. A forward-only result
// is walked on its SQLite statement itself: a value is converted when it is
// asked for, not every column of every row as the Qt driver's own walk does.

#include "db/CDBService.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class CSqliteMemoryDB;
struct sqlite3_stmt;

class CVOGSqlite : public CDBService
{
public:
    CVOGSqlite();
    ~CVOGSqlite() override;

    // Binds the service to a database it does not own.
    void setMomeryDb(CSqliteMemoryDB* pMemoryDb) { m_pMemoryDb = pMemoryDb; }
    CSqliteMemoryDB* getMomeryDb() const { return m_pMemoryDb; }
    // Also forgets the count text of the previous statement.
    void SetsqlText(const QString& strSql)
    {
        m_strSql = strSql;
        m_strCountSql.clear();
    }
    // A statement with the same rows as the stored one, counted in its place:
    // the stored statement without its ORDER BY, whose sort a count does not
    // need. Empty: the stored statement is counted.
    void SetCountText(const QString& strSql) { m_strCountSql = strSql; }

    // Runs the stored statement; after success the cursor stands on row 0,
    // or before the first row of an empty result.
    bool Open();
    // As Open, but without counting the rows first: for a result that is
    // walked forward and only needs to know whether it has a row (a batch of
    // group totals, a one-row aggregate). Reading the first row answers that;
    // GetCount counts when it is first asked.
    bool OpenUncounted();
    // Runs the stored statement and leaves the cursor before the first row.
    bool Execute();
    bool isOpen() const;
    // Opens the bound database when it is not open (may throw its error text).
    void openDB() override;

    int GetCount() const;
    int getSize() const { return GetCount(); }
    // Whether the last result has a row; never counts.
    bool HasRows() const { return m_nCount != 0; }
    int GetFieldCount() const;
    bool IsEOF() const;
    bool IsBOF() const { return m_nCount == 0 || m_nPosition < 0; }
    int getPosition() const { return m_nPosition; }
    void First();
    void Last();
    void Next();
    void Prior();

    QVariant FieldValue(int nColumn) const;
    // Changes whenever FieldValue may answer differently: a new result, a
    // move, the result or the database let go. A reader that keeps a row's
    // values reads them again only when it has changed.
    quint64 RowSerial() const { return m_nRowSerial; }
    QString FieldAsString(int nColumn) const;
    QString FieldAsString(const QString& strColumn) const;
    QString FieldName(int nColumn) const;
    QString FiledAlias(int nColumn) const;
    int FieldType(int nColumn) const;

    void BeginTrans();
    bool CommitTrans();
    bool RollbackTrans();
    bool Connect();
    // Removes the process's default connection, as CSqliteMemoryDB does.
    void RemoveDatabase();
    // Appends one newly allocated list of texts per result row to rows; the
    // caller owns them.
    bool getData(const QString& strSql, QVector<QStringList*>& rows);
    // Logs the columns and the remaining rows, then goes back before row 0.
    void testOutData();
    void initQuery();

private:
    // The common part of Open, OpenUncounted and Execute: runs the statement
    // into a new result and, with bCount, counts its rows.
    bool Run(bool bOpen, bool bCount);
    bool CountRows(const QString& strSql, int& nCount) const;
    // Moves the result to row nRow: -1 is before the first row, a row at or
    // beyond the count is after the last.
    void MoveTo(int nRow);
    bool Rewind();
    // The result's position as QSqlQuery::at gives it: a row, or one of
    // QSql::BeforeFirstRow and QSql::AfterLastRow.
    int At() const;
    // The statement of a forward-only result, walked directly; null for a
    // scrollable one, which Qt walks.
    void TakeStatement();
    void StepTo(int nRow);
    QVariant StatementValue(int nColumn) const;

    CSqliteMemoryDB* m_pMemoryDb = nullptr;   // not owned
    QString m_strSql;
    QString m_strCountSql;   // same rows as m_strSql, or empty
    static constexpr int kNotCounted = -1;   // the result has rows, not counted yet
    int m_nPosition = 0;   // cursor row, kept beside the result's own position
    mutable int m_nCount = 0;   // rows of the last result, or kNotCounted
    QSqlQuery m_query;     // the last successful result
    sqlite3_stmt* m_pStatement = nullptr;   // m_query's own statement, when walked directly
    int m_nAt = 0;            // with m_pStatement: the position At answers
    int m_nStatementRow = 0;  // with m_pStatement: the row it stands on, or QSql::AfterLastRow
    quint64 m_nRowSerial = 1;   // see RowSerial; never 0
};
