#include "db/memoryDB/CSqliteMemoryDB.h"

#include "db/AsciiText.h"
#include "db/SqlQuote.h"
#include "model/VXReport/VXRReport/data/CVXRDatasource.h"
#include "model/VXReport/VXRReport/data/CVXRFields.h"

#include <QDebug>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <sqlite3.h>
#include <memory>
#include <stdexcept>

const char* const CSqliteMemoryDB::TableName = "t_vogPrint";

namespace {

const char* const kDriver = "QSQLITE";
const char* const kOpenFailed = "Failed to open in-memory database。";

// Beyond four helpers, building the group index of a million rows got no faster.
const int kMaxSortHelpers = 4;

QString DefaultConnectionName()
{
    return QString::fromLatin1(QSqlDatabase::defaultConnection);
}

// Opens the connection and lets SQLite sort large amounts of rows (the group
// index, the ORDER BY of a computed group) on helper threads of its own; the
// statements still run on the connection's thread only.
bool OpenConnection(QSqlDatabase& db)
{
    if (!db.open())
        return false;
    const int nHelpers = qBound(0, QThread::idealThreadCount() - 1, kMaxSortHelpers);
    QSqlQuery pragma(db);
    if (!pragma.exec(QStringLiteral("PRAGMA threads = %1").arg(nHelpers)))
        qDebug().noquote() << "\r\nCSqliteMemoryDB: sorts stay on one thread:" << pragma.lastError().text();
    return true;
}

// The fields that get a column, in field order: non-null, with a name.
QVector<int> NamedFieldPositions(const CVXRFields& fields)
{
    QVector<int> positions;
    const auto& items = fields.getFields().m_Items;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i) && !items.at(i)->getName().isEmpty())
            positions.append(i);
    }
    return positions;
}

sqlite3* NativeHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Null as NULL, truth values and integers as integers, doubles as doubles,
// bytes as a blob, anything else as its text; the column's type then converts
// as SQLite's affinity rules say, as with any other insert. An ASCII text is
// bound from buffer, which must stay as it is until the statement has run.
int BindValue(sqlite3_stmt* pStatement, int nIndex, const QVariant& value, QByteArray& buffer)
{
    if (value.isNull())
        return sqlite3_bind_null(pStatement, nIndex);
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(pStatement, nIndex, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(pStatement, nIndex, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(pStatement, nIndex, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
    }
    default: {
        const QString strText = value.toString();
        // SQLite stores text as UTF-8: ASCII needs no conversion of its own.
        if (AsciiText::ToBytes(strText, buffer))
            return sqlite3_bind_text(pStatement, nIndex, buffer.constData(), buffer.size(), SQLITE_STATIC);
        return sqlite3_bind_text16(pStatement, nIndex, strText.utf16(), strText.size() * int(sizeof(QChar)),
                                   SQLITE_TRANSIENT);
    }
    }
}

// A cell of the data text: texts are stored as the UTF-8 they are, without
// a round trip through UTF-16; a null holds its field's padding.
int BindTextCell(sqlite3_stmt* pStatement, int nIndex, const CDataSetText::Cell& cell, const CVXRField* pField,
                 QByteArray& buffer)
{
    switch (cell.kind) {
    case CDataSetText::Cell::Text:
        return sqlite3_bind_text(pStatement, nIndex, cell.pText, cell.nTextSize, SQLITE_STATIC);
    case CDataSetText::Cell::Number:
        return sqlite3_bind_double(pStatement, nIndex, cell.dNumber);
    case CDataSetText::Cell::True:
    case CDataSetText::Cell::False:
        return sqlite3_bind_int64(pStatement, nIndex, cell.kind == CDataSetText::Cell::True ? 1 : 0);
    case CDataSetText::Cell::Null:
        break;
    }
    return BindValue(pStatement, nIndex, CVXRDatasource::CellPadding(pField), buffer);
}

// Rows stored by one insert statement: a statement's own start and end cost
// about as much as storing a row of a few columns.
const int kRowsPerStatement = 32;

struct StatementFinalizer
{
    void operator()(sqlite3_stmt* pStatement) const { sqlite3_finalize(pStatement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// strHead, then nRows groups of nColumns placeholders.
Statement PrepareInsert(sqlite3* pDb, const QString& strHead, int nColumns, int nRows, QString& strError)
{
    const QString strRow = QLatin1Char('(') + QStringLiteral("?,").repeated(nColumns - 1) + QStringLiteral("?)");
    QString strSql = strHead;
    for (int i = 0; i < nRows; ++i)
        strSql += (i ? QStringLiteral(",") : QString()) + strRow;
    const QByteArray sql = strSql.toUtf8();
    sqlite3_stmt* pStatement = nullptr;
    if (sqlite3_prepare_v2(pDb, sql.constData(), sql.size(), &pStatement, nullptr) != SQLITE_OK) {
        strError = QString::fromUtf8(sqlite3_errmsg(pDb));
        sqlite3_finalize(pStatement);
        return nullptr;
    }
    return Statement(pStatement);
}

// Binds the data set's rows to insert statements, one row after the other.
class RowBinder
{
public:
    RowBinder(CVXRDatasource& datasource, const QVector<int>& namedPositions, int nRowsPerStatement)
        : m_Datasource(datasource),
          m_FieldItems(datasource.getFields()->getFields().m_Items),
          m_NamedPositions(namedPositions),
          m_Buffers(namedPositions.size() * nRowsPerStatement)
    {
    }

    // Row nRow at the statement's nSlot-th group of placeholders.
    int Bind(sqlite3_stmt* pStatement, int nSlot, int nRow)
    {
        const int nColumns = m_NamedPositions.size();
        const int nFirst = nSlot * (nColumns + 1) + 1;
        int nResult = sqlite3_bind_int64(pStatement, nFirst, nRow);
        const bool bTextCells = m_Datasource.rowTextCells(nRow, m_TextCells);
        for (int i = 0; i < nColumns && nResult == SQLITE_OK; ++i) {
            const int nPos = m_NamedPositions.at(i);
            const CVXRField* pField = m_FieldItems.at(nPos);
            QByteArray& buffer = m_Buffers[nSlot * nColumns + i];
            // Cells beyond the row are padded by their field's type; cells
            // beyond the fields have no column.
            if (bTextCells && nPos < m_TextCells.size())
                nResult = BindTextCell(pStatement, nFirst + 1 + i, m_TextCells.at(nPos), pField, buffer);
            else if (bTextCells || !m_Datasource.cellValue(nRow, nPos, m_Value))
                nResult = BindValue(pStatement, nFirst + 1 + i, CVXRDatasource::CellPadding(pField), buffer);
            else
                nResult = BindValue(pStatement, nFirst + 1 + i, m_Value, buffer);
        }
        return nResult;
    }

private:
    const CVXRDatasource& m_Datasource;
    const QVector<CVXRField*>& m_FieldItems;
    const QVector<int>& m_NamedPositions;
    // One per placeholder of a text: a bound ASCII text lives in its buffer
    // until the statement has run.
    QVector<QByteArray> m_Buffers;
    QVector<CDataSetText::Cell> m_TextCells;
    QVariant m_Value;
};

// Inserts every row with prepared statements straight on the connection: a
// generic batch of a million values spent more time binding than SQLite
// spent storing. strHead is the statement up to its values. Runs inside the
// caller's transaction.
bool InsertRows(sqlite3* pDb, const QString& strHead, CVXRDatasource& datasource,
                const QVector<int>& namedPositions, QString& strError)
{
    const int nColumns = namedPositions.size() + 1;
    const int nRowsPerStatement =
        qBound(1, sqlite3_limit(pDb, SQLITE_LIMIT_VARIABLE_NUMBER, -1) / nColumns, kRowsPerStatement);
    const Statement pSingle = PrepareInsert(pDb, strHead, nColumns, 1, strError);
    const Statement pBatch = PrepareInsert(pDb, strHead, nColumns, nRowsPerStatement, strError);
    if (!pSingle || !pBatch)
        return false;
    RowBinder binder(datasource, namedPositions, nRowsPerStatement);
    const int nRows = datasource.rowCount();
    for (int nRow = 0; nRow < nRows;) {
        // Whole batches first, the rest row by row.
        const int nTake = nRows - nRow >= nRowsPerStatement ? nRowsPerStatement : 1;
        sqlite3_stmt* pStatement = nTake == 1 ? pSingle.get() : pBatch.get();
        int nResult = SQLITE_OK;
        for (int nSlot = 0; nSlot < nTake && nResult == SQLITE_OK; ++nSlot)
            nResult = binder.Bind(pStatement, nSlot, nRow + nSlot);
        if (nResult == SQLITE_OK)
            nResult = sqlite3_step(pStatement);
        if (nResult != SQLITE_DONE) {
            strError = QString::fromUtf8(sqlite3_errmsg(pDb));
            return false;
        }
        sqlite3_reset(pStatement);
        nRow += nTake;
    }
    return true;
}

}  // namespace

CSqliteMemoryDB::CSqliteMemoryDB()
{
    qDebug().noquote() << "\r\nCSqliteMemoryDB create\r\n";
}

CSqliteMemoryDB::~CSqliteMemoryDB()
{
    // The connection stays registered: the next data load removes it.
    qDebug().noquote() << "\r\nCSqliteMemoryDB destroy \r\n";
}

void CSqliteMemoryDB::RemoveDatabase()
{
    // Drop our handle first, or Qt warns that the connection is still in use.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(DefaultConnectionName());
}

void CSqliteMemoryDB::openDB()
{
    if (m_db.isOpen())
        return;
    if (!QSqlDatabase::drivers().contains(QLatin1String(kDriver)))
        qDebug().noquote() << "\r\nUnable to load database, This demo needs the SQLITE driver\r\n";

    const QString strName = DefaultConnectionName();
    if (QSqlDatabase::contains(strName)) {
        // database() answers an invalid handle (with a warning) when the
        // connection belongs to another thread; the open below then fails.
        m_db = QSqlDatabase::database(strName, false);
        if (m_db.isOpen() || OpenConnection(m_db))
            return;
    } else {
        m_db = QSqlDatabase::addDatabase(QLatin1String(kDriver), strName);
        m_db.setDatabaseName(QStringLiteral(":memory:"));
        if (OpenConnection(m_db))
            return;
    }
    qDebug().noquote() << "\r\n" + m_db.lastError().text() + "\r\n";
    throw std::runtime_error(kOpenFailed);
}

bool CSqliteMemoryDB::isOpen() const
{
    return m_db.isOpen();
}

bool CSqliteMemoryDB::Connect()
{
    if (m_db.isOpen())
        return true;
    if (!QSqlDatabase::drivers().contains(QLatin1String(kDriver))) {
        qDebug().noquote() << "Unable to load database, This demo needs the SQLITE driver";
        return false;
    }
    m_db = QSqlDatabase();
    m_db = QSqlDatabase::addDatabase(QLatin1String(kDriver), DefaultConnectionName());
    m_db.setDatabaseName(QStringLiteral(":memory:"));
    if (OpenConnection(m_db))
        return true;
    qDebug().noquote() << m_db.lastError().text();
    return false;
}

bool CSqliteMemoryDB::CheckThread(QString& strError) const
{
    if (!m_db.isValid() || !m_db.driver())
        return true;
    if (m_db.driver()->thread() == QThread::currentThread())
        return true;
    strError = QStringLiteral("the in-memory database is used from a thread that did not open it");
    qCritical().noquote() << "\r\nCSqliteMemoryDB: " + strError;
    return false;
}

bool CSqliteMemoryDB::createTable(CVXRFields* pFields)
{
    QString strError;
    if (!CheckThread(strError))
        return false;

    QSqlQuery dropQuery(m_db);
    // SQLite matches table names without regard to case, so this removes the
    // table of an earlier load; when there is none it fails, which is fine.
    static_cast<void>(dropQuery.exec(QStringLiteral("DROP TABLE t_vogprint")));

    m_lstColumnNames.clear();
    m_lstColumnNames.append(QStringLiteral("vog_id"));
    QString strSql = QStringLiteral("CREATE TABLE IF NOT EXISTS t_vogPrint(vog_id INTEGER PRIMARY KEY");
    if (!pFields) {
        qCritical().noquote() << "pFields is null";
        return false;
    }
    for (CVXRField* pField : pFields->getFields().m_Items) {
        if (!pField || pField->getName().isEmpty())
            continue;
        pField->setAlias(pField->getName());
        m_lstColumnNames.append(pField->getName());
        strSql += QLatin1Char(',') + SqlQuoteIdentifier(pField->getName());
        if (pField->getType() == VXFieldTypeReal)
            strSql += QStringLiteral(" REAL");
        else if (pField->getType() == VXFieldTypeInteger)
            strSql += QStringLiteral(" INTEGER");
        else
            strSql += QStringLiteral(" TEXT");
    }
    strSql += QLatin1Char(')');

    QSqlQuery createQuery(m_db);
    if (createQuery.exec(strSql))
        return true;
    qCritical().noquote() << createQuery.lastError().text() << strSql;
    return false;
}

bool CSqliteMemoryDB::pushDataIntoTable(CVXRDatasource* pDatasource)
{
    if (!pDatasource || pDatasource->getFields()->getFields().m_Items.isEmpty())
        return false;
    QString strError;
    if (!CheckThread(strError))
        return false;

    const CVXRFields& fields = *pDatasource->getFields();
    const auto& fieldItems = fields.getFields().m_Items;
    const QVector<int> namedPositions = NamedFieldPositions(fields);

    QString strHead = QStringLiteral("insert into t_vogPrint(vog_id");
    for (int nPos : namedPositions)
        strHead += QLatin1Char(',') + SqlQuoteIdentifier(fieldItems.at(nPos)->getName());
    strHead += QStringLiteral(") values");

    if (!m_db.transaction()) {
        // Without our own transaction every row would commit alone, and a
        // failure could not be undone.
        qDebug().noquote() << "\r\n" + m_db.lastError().text() + "\r\n";
        return false;
    }
    sqlite3* pNative = NativeHandle(m_db);
    QString strInsertError = QStringLiteral("the in-memory database has no SQLite connection");
    if (!pNative || !InsertRows(pNative, strHead, *pDatasource, namedPositions, strInsertError))
        qDebug().noquote() << "\r\n" + strInsertError + "\r\n";
    else if (m_db.commit())
        return true;
    else
        qDebug().noquote() << "\r\n" + m_db.lastError().text() + "\r\n";
    // A half-filled table must not be read as the data set, and the
    // connection must not stay inside an open transaction.
    if (!m_db.rollback())
        qDebug().noquote() << "\r\n" + m_db.lastError().text() + "\r\n";
    return false;
}

QString CSqliteMemoryDB::FiledAlias(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_lstColumnNames.size())
        return QString("");
    return m_lstColumnNames.at(nIndex);
}

int CSqliteMemoryDB::FieldType(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_vecColumnTypes.size())
        return 0;
    return m_vecColumnTypes.at(nIndex);
}
