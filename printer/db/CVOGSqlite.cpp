#include "db/CVOGSqlite.h"

#include "db/AsciiText.h"
#include "db/memoryDB/CSqliteMemoryDB.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

CVOGSqlite::CVOGSqlite()
{
    qDebug().noquote() << "\r\nCVOGSqlite create\r\n";
}

CVOGSqlite::~CVOGSqlite()
{
    qDebug().noquote() << "\r\nCVOGSqlite destroy \r\n";
    m_pMemoryDb = nullptr;   // not ours to delete
}

bool CVOGSqlite::Open()
{
    return Run(true, true);
}

bool CVOGSqlite::OpenUncounted()
{
    return Run(true, false);
}

bool CVOGSqlite::Execute()
{
    return Run(false, true);
}

bool CVOGSqlite::Run(bool bOpen, bool bCount)
{
    if (!m_pMemoryDb)
        return false;
    ++m_nRowSerial;
    m_nPosition = 0;
    m_nCount = 0;
    if (m_strSql.isEmpty()) {
        m_strLastErr = QStringLiteral("Sqlite SQL串不能为空!");
        return false;
    }
    if (!m_pMemoryDb->CheckThread(m_strLastErr))
        return false;

    // Counting by a count query reads no row into memory; a statement that
    // cannot stand as a subquery (a PRAGMA, a trailing semicolon) is run
    // scrollable instead and counted by moving to its last row.
    int nCount = 0;
    const bool bCounted = bCount && CountRows(m_strCountSql.isEmpty() ? m_strSql : m_strCountSql, nCount);

    QSqlQuery query(m_pMemoryDb->database());
    query.setForwardOnly(bCounted || !bCount);
    if (!query.prepare(m_strSql) || !query.exec()) {
        m_strLastErr = query.lastError().text();
        if (bOpen) {
            qDebug().noquote() << m_strSql;
            qDebug().noquote() << m_strLastErr;
            qDebug().noquote() << "drivers" << QSqlDatabase::drivers();
            if (!m_pMemoryDb->isOpen())
                qDebug().noquote() << "is not open\r\n";
        }
        return false;
    }
    m_query = query;
    TakeStatement();
    if (!m_query.isSelect()) {
        m_nCount = 0;
    } else if (!bCount) {
        // Reading the first row tells whether there is one; the cursor then
        // stands on row 0, as after a counted open.
        MoveTo(0);
        if (At() == 0) {
            m_nCount = kNotCounted;
            return true;
        }
    } else if (bCounted) {
        m_nCount = nCount;
    } else if (m_query.last()) {
        m_nCount = m_query.at() + 1;
        m_query.first();
        m_query.seek(-1);   // back before the first row
    }
    if (m_nCount > 0) {
        if (bOpen)
            MoveTo(0);
    } else if (m_query.isSelect()) {
        // The driver marks an empty result as past its end at once; the
        // cursor stands before its first row until the first Next.
        if (m_pStatement)
            m_nAt = QSql::BeforeFirstRow;
        else
            m_query.seek(-1);
    }
    return true;
}

void CVOGSqlite::TakeStatement()
{
    m_pStatement = nullptr;
    if (!m_query.isActive() || !m_query.isSelect() || !m_query.isForwardOnly() || !m_query.result())
        return;
    const QVariant handle = m_query.result()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return;
    m_pStatement = *static_cast<sqlite3_stmt* const*>(handle.constData());
    // Running the statement fetched its first row, if it has one, and the
    // statement stands on it; the result is before that row.
    m_nAt = QSql::BeforeFirstRow;
    m_nStatementRow = m_pStatement && sqlite3_stmt_busy(m_pStatement) ? 0 : int(QSql::AfterLastRow);
}

int CVOGSqlite::At() const
{
    return m_pStatement ? m_nAt : m_query.at();
}

void CVOGSqlite::StepTo(int nRow)
{
    // The statement's row, when not yet taken, is the next one.
    while (m_nAt < nRow) {
        if (m_nStatementRow == m_nAt + 1) {
            ++m_nAt;
            continue;
        }
        if (m_nStatementRow != QSql::AfterLastRow && sqlite3_step(m_pStatement) == SQLITE_ROW) {
            m_nStatementRow = ++m_nAt;
            continue;
        }
        // The end, or a failure (a stopped query): either way no more rows,
        // and the statement lets go of the table until it runs again.
        static_cast<void>(sqlite3_reset(m_pStatement));   // repeats the step's outcome, known already
        m_nStatementRow = QSql::AfterLastRow;
        m_nAt = QSql::AfterLastRow;
        return;
    }
}

// Converted as Qt's SQLite driver converts a column, so that both walks
// give the same values.
QVariant CVOGSqlite::StatementValue(int nColumn) const
{
    if (nColumn < 0 || nColumn >= sqlite3_column_count(m_pStatement))
        return QVariant();
    switch (sqlite3_column_type(m_pStatement, nColumn)) {
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_pStatement, nColumn)),
                          sqlite3_column_bytes(m_pStatement, nColumn));
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_pStatement, nColumn)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_pStatement, nColumn));
    case SQLITE_NULL:
        return QVariant(QVariant::String);
    default: {
        // Stored as UTF-8: ASCII is taken as it is, anything else converted
        // by SQLite as the driver has it converted.
        const char* pUtf8 = reinterpret_cast<const char*>(sqlite3_column_text(m_pStatement, nColumn));
        const int nBytes = sqlite3_column_bytes(m_pStatement, nColumn);
        if (pUtf8 && AsciiText::IsAscii(pUtf8, nBytes))
            return QString::fromLatin1(pUtf8, nBytes);
        const auto* pText = static_cast<const QChar*>(sqlite3_column_text16(m_pStatement, nColumn));
        return QString(pText, sqlite3_column_bytes16(m_pStatement, nColumn) / int(sizeof(QChar)));
    }
    }
}

bool CVOGSqlite::CountRows(const QString& strSql, int& nCount) const
{
    QSqlQuery countQuery(m_pMemoryDb->database());
    countQuery.setForwardOnly(true);
    if (!countQuery.exec(QStringLiteral("select count(*) from (") + strSql + QStringLiteral(")"))
        || !countQuery.next())
        return false;
    nCount = countQuery.value(0).toInt();
    return true;
}

int CVOGSqlite::GetCount() const
{
    if (m_nCount != kNotCounted)
        return m_nCount;
    // Only an uncounted open that read a row leaves the count open: the
    // database is bound and the result's own statement ran.
    const QString strSql = m_query.lastQuery();
    int nCount = 0;
    if (!CountRows(strSql, nCount)) {
        // A statement that cannot stand as a subquery is walked in a result
        // of its own, so that the cursor stays where it is.
        QSqlQuery walk(m_pMemoryDb->database());
        walk.setForwardOnly(true);
        if (walk.exec(strSql)) {
            while (walk.next())
                ++nCount;
        }
    }
    m_nCount = qMax(nCount, 1);   // the open read a row
    return m_nCount;
}

bool CVOGSqlite::Rewind()
{
    if (m_query.exec()) {
        TakeStatement();
        return true;
    }
    // The failed run may have let go of the statement: the result is Qt's
    // to answer for from now on, and it has no row.
    m_pStatement = nullptr;
    // The statement ran a moment ago; if it fails now the cursor stays
    // before the first row and reads give null values.
    m_strLastErr = m_query.lastError().text();
    qCritical().noquote() << "\r\nCVOGSqlite: re-running the query failed:" << m_strLastErr;
    return false;
}

void CVOGSqlite::MoveTo(int nRow)
{
    if (!m_query.isActive())
        return;
    ++m_nRowSerial;
    if (m_pStatement) {
        if (nRow < 0) {
            if (m_nAt != QSql::BeforeFirstRow && Rewind())
                m_nAt = QSql::BeforeFirstRow;
            return;
        }
        if ((m_nAt == QSql::AfterLastRow || m_nAt > nRow) && !Rewind())
            return;
        StepTo(nRow);
        return;
    }
    if (!m_query.isForwardOnly()) {
        m_query.seek(nRow);   // seek answers false at both ends and sets the position
        return;
    }
    const int nAt = m_query.at();
    if (nRow < 0) {
        if (nAt != QSql::BeforeFirstRow && Rewind())
            m_query.seek(-1);   // an empty result counts as before its first row too
        return;
    }
    if (nAt == QSql::AfterLastRow || nAt > nRow) {
        if (!Rewind())
            return;
    }
    // A forward seek reads on row by row and stands after the last row
    // when the result ends first.
    m_query.seek(nRow);
}

bool CVOGSqlite::isOpen() const
{
    return m_pMemoryDb && m_pMemoryDb->isOpen();
}

void CVOGSqlite::openDB()
{
    if (m_pMemoryDb && !m_pMemoryDb->isOpen())
        m_pMemoryDb->openDB();
}

int CVOGSqlite::GetFieldCount() const
{
    return m_query.record().count();
}

bool CVOGSqlite::IsEOF() const
{
    return At() == QSql::AfterLastRow;
}

void CVOGSqlite::First()
{
    if (m_nCount == 0)
        return;
    MoveTo(0);
    m_nPosition = 0;
}

void CVOGSqlite::Last()
{
    const int nCount = GetCount();
    if (nCount == 0)
        return;
    MoveTo(nCount - 1);
    m_nPosition = nCount - 1;
}

void CVOGSqlite::Next()
{
    if (IsEOF())
        return;
    ++m_nPosition;
    MoveTo(m_nPosition);
}

void CVOGSqlite::Prior()
{
    if (IsBOF())
        return;
    --m_nPosition;
    MoveTo(m_nPosition);
}

QVariant CVOGSqlite::FieldValue(int nColumn) const
{
    // Off a row (after the last one) the value is null; asking the query
    // would only add a warning per column to the log.
    if (m_pStatement)
        return m_nAt >= 0 ? StatementValue(nColumn) : QVariant();
    if (!m_query.isValid())
        return QVariant();
    return m_query.value(nColumn);
}

QString CVOGSqlite::FieldAsString(int nColumn) const
{
    return FieldValue(nColumn).toString();
}

QString CVOGSqlite::FieldAsString(const QString& strColumn) const
{
    const int nColumn = m_query.record().indexOf(strColumn);
    if (nColumn < 0)
        return QString("");
    return FieldAsString(nColumn);
}

QString CVOGSqlite::FieldName(int nColumn) const
{
    return m_query.record().fieldName(nColumn);
}

QString CVOGSqlite::FiledAlias(int nColumn) const
{
    return m_pMemoryDb ? m_pMemoryDb->FiledAlias(nColumn) : QString("");
}

int CVOGSqlite::FieldType(int nColumn) const
{
    return m_pMemoryDb ? m_pMemoryDb->FieldType(nColumn) : 0;
}

void CVOGSqlite::BeginTrans()
{
    if (!m_pMemoryDb || !m_pMemoryDb->CheckThread(m_strLastErr))
        return;
    QSqlDatabase db = m_pMemoryDb->database();
    if (!db.transaction())
        m_strLastErr = db.lastError().text();
}

bool CVOGSqlite::CommitTrans()
{
    if (!m_pMemoryDb || !m_pMemoryDb->CheckThread(m_strLastErr))
        return false;
    QSqlDatabase db = m_pMemoryDb->database();
    if (db.commit())
        return true;
    m_strLastErr = db.lastError().text();
    return false;
}

bool CVOGSqlite::RollbackTrans()
{
    if (!m_pMemoryDb || !m_pMemoryDb->CheckThread(m_strLastErr))
        return false;
    QSqlDatabase db = m_pMemoryDb->database();
    if (db.rollback())
        return true;
    m_strLastErr = db.lastError().text();
    return false;
}

bool CVOGSqlite::Connect()
{
    return m_pMemoryDb && m_pMemoryDb->Connect();
}

void CVOGSqlite::RemoveDatabase()
{
    ++m_nRowSerial;
    m_pStatement = nullptr;
    m_query = QSqlQuery();   // our result must not outlive its connection
    if (m_pMemoryDb)
        m_pMemoryDb->RemoveDatabase();
    else
        QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
}

bool CVOGSqlite::getData(const QString& strSql, QVector<QStringList*>& rows)
{
    if (!m_pMemoryDb)
        return false;
    if (!m_pMemoryDb->CheckThread(m_strLastErr))
        return false;
    QSqlQuery query(m_pMemoryDb->database());
    query.setForwardOnly(true);
    if (!query.exec(strSql)) {
        m_strLastErr = query.lastError().text();
        qDebug().noquote() << "\r\nCVOGSqlite::getData failed:" << m_strLastErr << strSql;
        return false;
    }
    const int nColumns = query.record().count();
    while (query.next()) {
        auto* pRow = new QStringList;
        for (int i = 0; i < nColumns; ++i)
            pRow->append(query.value(i).toString());
        rows.append(pRow);
    }
    return true;
}

void CVOGSqlite::testOutData()
{
    const QSqlRecord record = m_query.record();
    for (int i = 0; i < record.count(); ++i)
        qDebug().noquote() << QString("Column %1: %2").arg(i).arg(record.fieldName(i));
    int nRow = 0;
    if (At() != QSql::AfterLastRow) {
        for (int nAt = At() + 1;; ++nAt) {
            MoveTo(nAt);
            if (At() != nAt)
                break;
            for (int i = 0; i < record.count(); ++i)
                qDebug().noquote()
                    << QString("Row %1, %2: %3").arg(nRow).arg(record.fieldName(i), FieldValue(i).toString());
            ++nRow;
        }
    }
    MoveTo(-1);
}

void CVOGSqlite::initQuery()
{
    ++m_nRowSerial;
    m_nPosition = 0;
    m_nCount = 0;
}
