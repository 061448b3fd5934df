/*
 * Runs a query text on the in-memory database through a CVOGSqlite service and keeps one row of
 * the result as a list of CVXField objects. An open composes the statement and leaves the
 * service's cursor on the first row, if there is one. GetFields or GetValues then copies that row
 * into the fields; the Move methods shift the service's cursor but load no values, so a read must
 * follow each move. Execute, GetFieldsInfo, GetTablesInfo and toName use the same service and
 * therefore replace the result of an open query.
 */
#include "db/CVXDb.h"

#include "db/CVOGSqlite.h"
#include "db/SqlQuote.h"
#include "DayLog.h"

#include <QDebug>
#include <exception>

namespace {

const char* const kNoDatabaseBound = "no in-memory database is bound to the query";

}  // namespace

CVXDb::CVXDb() : Sqlite(std::make_unique<CVOGSqlite>())
{
    ResetError();
}

CVXDb::~CVXDb()
{
    ReleaseVXFields();
    ReleaseVXTableInfo();
    ReleaseVXFieldInfo();
}

bool CVXDb::Connect()
{
    switch (static_cast<int>(Type)) {
    case VXDBTypeSqliteMemory:
        // The service opens its database when needed; a failure throws its
        // error text, which the open turns into its own failure.
        if (Sqlite)
            Sqlite->openDB();
        return true;
    // These kinds fail without an error text; only a number outside the list sets ErrorText.
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case VXDBType99:
        return false;
    default:
        ErrorText = QStringLiteral("数据库连接类型参数有误！");
        return false;
    }
}

// The service inherits an empty closeDB, so the bound database, which the service does not own,
// stays open with its tables.
void CVXDb::Disconnect()
{
    if (Type == VXDBTypeSqliteMemory && Sqlite)
        Sqlite->closeDB();
}

bool CVXDb::Close_Inter()
{
    Disconnect();
    return true;
}

bool CVXDb::Open_Inter(QString& strError)
{
    return Open_Inter_Inter(false, strError);
}

// Leaves the rows uncounted until GetCount or MoveLast needs the number.
bool CVXDb::Open_Uncounted(QString& strError)
{
    return Open_Inter_Inter(false, strError, false);
}

bool CVXDb::Open_Struct(QString& strError)
{
    return Open_Inter_Inter(true, strError);
}

bool CVXDb::Open()
{
    QString strError;   // no caller reads it: the result says enough here
    return Open_Inter(strError);
}

// Makes the next open return a single row that holds the record count. The number is read as that
// row's first field, not through GetCount, which would answer 1.
bool CVXDb::Open_Count()
{
    CountOnce = true;
    return Open();
}

bool CVXDb::Open_Inter_Inter(bool bStructOnly, QString& strError, bool bCount)
{
    qInfo().noquote() << "Open_Inter ...";
    ResetError();
    // The new query may have other columns, so the fields of the previous one cannot be reused.
    ReleaseVXFields();
    // Kind 99 may go on without a text, but the open still fails below if ConstructSql_New returns
    // nothing.
    if (Sql.isEmpty() && Type != VXDBType99) {
        strError = QStringLiteral("sql is empty");
        return false;
    }
    QString strText = ConstructSql_New();
    if (strText.isEmpty()) {
        strError = QStringLiteral("ConstructSql Failed!!!");
        qInfo().noquote() << strError;
        return false;
    }
    // No row meets 1=2, so a plain select keeps its columns and returns no rows.
    if (bStructOnly)
        Tools_InsertWhere(strText, QStringLiteral("1=2"));

    qInfo().noquote() << strText;
    InterSql = strText;
    // The sort list is the template's own code (group expressions), as the
    // query text is; both run only against the private in-memory database.
    if (!Sort.isEmpty())
        InterSql += QStringLiteral(" ORDER BY ") + Sort;
    // Sorting does not change how many rows there are: the service counts
    // the query without its sort, which spares a second sort of every row.
    QString strCountText = Sort.isEmpty() ? QString() : strText;
    // A constructed text "select a from t" with the sort "a" becomes "select count(*) as
    // RECORDCOUNT from (select a from t ORDER BY a) t". The flag is cleared here, so the open
    // after this one reads rows again.
    if (Type == VXDBType2 || CountOnce) {
        CountOnce = false;
        InterSql = QStringLiteral("select count(*) as RECORDCOUNT from (") + InterSql + QStringLiteral(") t");
        // The wrapped statement has one row however many the inner one has, so the inner text must
        // not be counted in its place.
        strCountText.clear();
    }

    qInfo().noquote() << "begin get record...";
    try {
        if (Type == VXDBTypeSqliteMemory && Connect() && Sqlite) {
            // The order matters: SetsqlText clears the count text, so SetCountText must follow it.
            Sqlite->SetsqlText(InterSql);
            Sqlite->SetCountText(strCountText);
            if (!(bCount ? Sqlite->Open() : Sqlite->OpenUncounted())) {
                // Without a bound database the service returns false before it sets an error text,
                // so getLastErr would give nothing or an older message.
                strError = Sqlite->getMomeryDb() ? Sqlite->getLastErr() : QString(kNoDatabaseBound);
                qInfo().noquote() << strError;
                return false;
            }
        }
        qInfo().noquote() << "Open_Inter_Inter successed return!";
        return true;
    } catch (const std::exception& e) {
        // The exception's own words go only to the log; the caller gets the general text below.
        qInfo().noquote() << e.what();
    } catch (...) {
        // Nothing more is known of it than that it happened.
    }
    strError = QStringLiteral("Open Exception !!!");
    qInfo().noquote() << strError;
    return false;
}

// Runs strSql as it stands, without ConstructSql_New or the sort, and leaves the cursor before the
// first row. Sql, InterSql and the fields already built are not changed.
bool CVXDb::Execute(const QString& strSql, QString& strError)
{
    ResetError();
    try {
        if (Type != VXDBTypeSqliteMemory || !Connect() || !Sqlite) {
            strError = QStringLiteral("statements run only on the in-memory database (kind 98)");
            return false;
        }
    } catch (const std::exception& e) {
        strError = QString::fromUtf8(e.what());
        return false;
    }
    // The service first tries to count the statement as a subquery. An INSERT cannot stand as one,
    // so that attempt fails and the statement is then run all the same.
    Sqlite->SetsqlText(strSql);
    if (Sqlite->Execute())
        return true;
    strError = Sqlite->getMomeryDb() ? Sqlite->getLastErr() : QString(kNoDatabaseBound);
    return false;
}

// Lends the field list, filled from the current row. The list stays owned by this object and the
// pointer is invalid after the next open or ReleaseVXFields. It is null, with the result still
// true, when the statement has no columns.
bool CVXDb::GetFields(CVXFields** ppFields)
{
    if (!ppFields) {
        qCritical().noquote() << "GetFields Failed!";
        return false;
    }
    // Called once per record: the lines are built only when they are written.
    const bool bDebug = DetailLogOn();
    if (bDebug)
        qCDebug(lcDetail).noquote() << "GetFields...";
    if (Type == VXDBTypeSqliteMemory)
        GetValues_SqliteMemory();
    *ppFields = Fields.get();
    if (bDebug)
        qCDebug(lcDetail).noquote() << QString::asprintf("Fields Count : %d", Fields ? Fields->m_Items.size() : 0);
    return true;
}

void CVXDb::GetValues()
{
    if (Type == VXDBTypeSqliteMemory)
        GetValues_SqliteMemory();
}

// The field objects are made on the first read after an open and reused for each later row, so
// only the values change from row to row. An empty result still gets its fields, with empty texts
// as values.
bool CVXDb::GetValues_SqliteMemory()
{
    if (!Sqlite)
        return false;
    // 0 means not asked yet; ReleaseVXFields sets it back, so the columns are counted anew for
    // each open.
    if (FieldCount == 0)
        FieldCount = Sqlite->GetFieldCount();
    if (FieldCount <= 0)
        return true;
    if (!Fields)
        Fields = std::make_unique<CVXFields>();

    // Whether there is a row, not how many: counting would undo an
    // uncounted open's saving.
    const bool bRows = Sqlite->HasRows();
    // A row read at serial 7 leaves 7 in ValuesReadAt, so a second read returns here; a move
    // raises the serial to 8 and the values are fetched again. The serial is never 0, so a
    // ValuesReadAt of 0 forces a read.
    if (bRows && ValuesReadAt == Sqlite->RowSerial())
        return true;
    auto& items = Fields->m_Items;
    ColumnsRead.resize(FieldCount);
    for (int i = 0; i < FieldCount; ++i) {
        CVXField* pField = i < items.size() ? items.at(i) : nullptr;
        if (pField) {
            // Only seen when there is no row to read: with a row, the value
            // below replaces it anyway.
            if (!bRows)
                pField->Value = QString("");
        } else {
            pField = new CVXField;
            pField->setName(Sqlite->FieldName(i));
            // The alias is the result's own column name: the table's column
            // at the same position names another column whenever the query
            // does not select every column in table order.
            pField->setAlias(Sqlite->FieldName(i));
            pField->setType(static_cast<VXFieldType>(Sqlite->FieldType(i)));
            if (i < items.size())
                items[i] = pField;
            else
                items.append(pField);
            // The filter is asked once per column, when its field is made. A refused column costs
            // no conversion per row until GetFieldIndex looks it up; without a filter every column
            // is read.
            ColumnsRead[i] = !ColumnFilter || ColumnFilter(pField->getAlias());
        }
        // After the last row FieldValue gives a null value, so the fields read as null there and
        // do not keep the last row's values.
        if (bRows && ColumnsRead.at(i))
            pField->Value = Sqlite->FieldValue(i);
    }
    ValuesReadAt = bRows ? Sqlite->RowSerial() : 0;
    return true;
}

void CVXDb::ReleaseVXFields()
{
    if (Fields) {
        for (CVXField* pField : Fields->m_Items) {
            if (!pField)
                continue;
            pField->Value.clear();
            pField->PrevValue.clear();
            pField->SavedValue.clear();
        }
    }
    // The members below describe the same columns as Fields and must be reset with it. A
    // FieldCount of 3 left from the old query would make the next read stop at the third column of
    // a wider result.
    Fields.reset();
    FieldCount = 0;
    ColumnsRead.clear();
    ValuesReadAt = 0;
}

// Finds a column by its alias, with case respected, after taking one double quote off each end.
// The result is true even when nothing matches: the caller must check lIndex for -1, and lType is
// then left as it was passed in. The fields must have been built by a read since the open.
bool CVXDb::GetFieldIndex(const QString& strName, long& lIndex, long& lType)
{
    QString strLookup = strName;
    if (strLookup.startsWith(QLatin1Char('"')))
        strLookup.remove(0, 1);
    if (strLookup.endsWith(QLatin1Char('"')))
        strLookup.chop(1);

    lIndex = -1;
    if (!Fields)
        return true;
    for (;;) {
        const auto& items = Fields->m_Items;
        for (int i = 0; i < items.size(); ++i) {
            if (items.at(i) && items.at(i)->getAlias() == strLookup) {
                lIndex = i;
                lType = items.at(i)->getType();
                // The filter had refused this column. It is read with each row from now on, and
                // its value for the current row is fetched here because ValuesReadAt would keep
                // GetValues from reading the same row again.
                if (i < ColumnsRead.size() && !ColumnsRead.at(i)) {
                    ColumnsRead[i] = true;
                    if (Sqlite && Sqlite->HasRows())
                        items.at(i)->Value = Sqlite->FieldValue(i);
                }
                return true;
            }
        }
        // A table prefix (t.Amount) is dropped and the rest looked up again.
        const int nDot = strLookup.indexOf(QLatin1Char('.'), 1);
        // "db.t.Amount" is tried whole, then as "t.Amount", then as "Amount". Each round shortens
        // the name, so the loop ends. The search starts at 1, so a leading dot is not taken for
        // the end of a prefix.
        if (nDot < 1)
            return true;
        strLookup = strLookup.mid(nDot + 1);
    }
}

// Asks the service instead of FieldCount, so it answers before any row has been read.
bool CVXDb::getFieldCount(long& lCount)
{
    lCount = 0;
    if (Type != VXDBTypeSqliteMemory)
        return false;
    if (Sqlite)
        lCount = Sqlite->GetFieldCount();
    return true;
}

// Reads from the service as text, past the fields and ColumnFilter: an int key is a column
// position, a string key a column name. A key of another type, or a database that is not open,
// leaves the value invalid and still returns true. An unknown name gives an empty text.
bool CVXDb::getFieldValue(QVariant key, QVariant* pValue)
{
    if (!pValue)
        return false;
    pValue->clear();
    if (Type != VXDBTypeSqliteMemory || !Sqlite || !Sqlite->isOpen())
        return true;
    if (key.type() == QVariant::Int)
        *pValue = Sqlite->FieldAsString(key.toInt());
    else if (key.type() == QVariant::String)
        *pValue = Sqlite->FieldAsString(key.toString());
    return true;
}

long CVXDb::MoveFirst()
{
    if (Type == VXDBTypeSqliteMemory && Sqlite)
        Sqlite->First();
    return 0;
}

// The last row is found from the row count, so this makes an uncounted open count after all.
long CVXDb::MoveLast()
{
    if (Type == VXDBTypeSqliteMemory && Sqlite)
        Sqlite->Last();
    return 0;
}

// Costly on a forward-only result: stepping back from row 1000 runs the statement again and reads
// rows 0 to 999.
long CVXDb::MovePrev()
{
    if (Type == VXDBTypeSqliteMemory && Sqlite)
        Sqlite->Prior();
    return 0;
}

// The result is 0 even when the move throws; callers learn of the end through IsEOF.
long CVXDb::MoveNext()
{
    if (Type != VXDBTypeSqliteMemory || !Sqlite)
        return 0;
    try {
        // Keeps the values of the row being left for Begin_PrevValues, so it must come before
        // Next. They are the values last read: after reading row 3 and moving twice without a
        // read, PrevValue still holds row 3.
        if (Fields) {
            const auto& items = Fields->m_Items;
            for (long i = 0; i < FieldCount && i < items.size(); ++i) {
                if (items.at(i))
                    items.at(i)->PrevValue = items.at(i)->Value;
            }
        }
        Sqlite->Next();
    } catch (const std::exception& e) {
        qInfo().noquote() << "Error - MoveNext" << e.what();
    } catch (...) {
        qInfo().noquote() << "Error - MoveNext";
    }
    return 0;
}

// An empty result is not at its end right after an open: its cursor stands before the first row
// until the first MoveNext. IsBOF is already true there.
bool CVXDb::IsEOF()
{
    return Type == VXDBTypeSqliteMemory && Sqlite && Sqlite->IsEOF();
}

bool CVXDb::IsBOF()
{
    return Type == VXDBTypeSqliteMemory && Sqlite && Sqlite->IsBOF();
}

// After an uncounted open that found a row, the first call runs a count query. Kinds other than
// the two below leave lCount untouched, so the caller should set it beforehand.
long CVXDb::GetCount(long& lCount)
{
    if (Type == VXDBTypeSqliteMemory)
        lCount = Sqlite ? Sqlite->GetCount() : 0;
    else if (Type == VXDBType99)
        lCount = 0;
    return 0;
}

// Shows the previous row in the fields until End_PrevValues: with 20 current and 10 previous,
// Value becomes 10 and SavedValue 20. Calls must not nest, since a second one would overwrite
// SavedValue with the 10. A GetValues in between loads the current row again.
void CVXDb::Begin_PrevValues()
{
    ValuesReadAt = 0;   // the values are no longer the row's
    if (!Fields)
        return;
    for (CVXField* pField : Fields->m_Items) {
        if (!pField)
            continue;
        pField->SavedValue = pField->Value;
        pField->Value = pField->PrevValue;
    }
}

// Must follow a Begin_PrevValues: without one, SavedValue is empty and blanks the values until the
// next read.
void CVXDb::End_PrevValues()
{
    ValuesReadAt = 0;   // a read in between may have replaced what is restored
    if (!Fields)
        return;
    const auto& items = Fields->m_Items;
    for (long i = 0; i < FieldCount && i < items.size(); ++i) {
        if (!items.at(i))
            continue;
        items.at(i)->Value = items.at(i)->SavedValue;
        items.at(i)->SavedValue.clear();
    }
}

// Hands over what to ask and how to connect, not the result: the fields, the cursor, ColumnFilter
// and the service's database binding are not passed on.
void CVXDb::Copy(CVXDb* pTarget)
{
    if (!pTarget)
        return;
    pTarget->setSql(Sql);
    pTarget->setFilter(Filter);
    pTarget->setSort(Sort);
    pTarget->setType(Type);
    pTarget->setConnectionString(ConnectionString);
    pTarget->setDatabase(Database);
    pTarget->setServer(Server);
    pTarget->setUser(User);
    pTarget->setPassword(Password);
    pTarget->setCharset(Charset);
    pTarget->SetProjectPath(ProjectPath);
    pTarget->SetProjectDbList(ProjectDbList);
}

void CVXDb::ResetError()
{
    ErrorCode = 0;
    ErrorText = QString("");
}

// The kinds tested here leave both arguments as passed in. A failed open hands its text out
// through its own strError argument.
void CVXDb::GetError(long& lCode, QString& strText)
{
    if (Type == VXDBType2 || Type == VXDBType3)
        return;
    lCode = ErrorCode;
    strText = ErrorText;
}

// Lists the columns of a table, filling in only their names. The array is lent from FieldsInfo and
// is valid until the next call or ReleaseVXFieldInfo. A table that does not exist gives a count of
// 0 and a null pointer, not a failure.
bool CVXDb::GetFieldsInfo(const QString& strTable, long& lCount, tagVXFieldInfo** ppInfo)
{
    FieldsInfoCount = 0;
    if (Type == VXDBTypeSqliteMemory) {
        if (!Sqlite)
            return false;
        try {
            if (!Connect())
                return false;
        } catch (const std::exception& e) {
            qInfo().noquote() << e.what();
            return false;
        }
        ReleaseVXFieldInfo();
        // The table name is quoted, so no name can change the statement.
        Sqlite->SetsqlText(QStringLiteral("PRAGMA table_info(") + SqlQuoteIdentifier(strTable)
                           + QStringLiteral(")"));
        if (!Sqlite->Open())
            return false;
        for (int i = 0; i < Sqlite->GetCount() && !Sqlite->IsEOF(); ++i) {
            tagVXFieldInfo info;
            info.Name = Sqlite->FieldAsString(QStringLiteral("name"));
            FieldsInfo.push_back(info);
            Sqlite->Next();
        }
        FieldsInfoCount = static_cast<long>(FieldsInfo.size());
    }
    lCount = FieldsInfoCount;
    // Taken only after the loop, because appending may move the elements.
    if (ppInfo)
        *ppInfo = FieldsInfo.empty() ? nullptr : FieldsInfo.data();
    return true;
}

// Lends TablesInfo in the same way as GetFieldsInfo lends its list, valid until the next call or
// ReleaseVXTableInfo.
bool CVXDb::GetTablesInfo(long& lCount, tagVXTableInfo** ppInfo)
{
    TablesCount = 0;
    if (Type == VXDBTypeSqliteMemory) {
        if (!Sqlite)
            return false;
        try {
            if (!Sqlite->Connect())
                return false;
            ReleaseVXTableInfo();
            // The name test leaves out SQLite's own tables such as sqlite_sequence. What remains
            // is reported with the kind TABLE, views included.
            Sqlite->SetsqlText(QStringLiteral(
                "SELECT name,type FROM sqlite_master WHERE name not like 'sqlite%' and type <> 'index'"));
            if (!Sqlite->Open())
                return false;
            for (int i = 0; i < Sqlite->GetCount() && !Sqlite->IsEOF(); ++i) {
                tagVXTableInfo info;
                info.Name = Sqlite->FieldAsString(0);
                info.Kind = QStringLiteral("TABLE");
                TablesInfo.push_back(info);
                Sqlite->Next();
            }
        } catch (const std::exception& e) {
            qInfo().noquote() << e.what();
            return false;
        }
        TablesCount = static_cast<long>(TablesInfo.size());
    }
    lCount = TablesCount;
    if (ppInfo)
        *ppInfo = TablesInfo.empty() ? nullptr : TablesInfo.data();
    return true;
}

void CVXDb::ReleaseVXTableInfo()
{
    TablesInfo.clear();
    TablesCount = 0;
}

void CVXDb::ReleaseVXFieldInfo()
{
    FieldsInfo.clear();
    FieldsInfoCount = 0;
}

// Runs the object's query and returns the text of column nIndex in its first row. A negative
// index, one past the last column, an empty result and a failed open all give an empty text.
QString CVXDb::toName(short nIndex, QVector<QString>&)
{
    if (nIndex < 0)
        return QString("");
    const QString strSavedSql = Sql;
    QString strResult;
    QString strError;
    if (Open_Inter(strError)) {
        // An empty result passes this test, as it is not yet at its end; GetValues then fills in
        // empty texts, so the answer is still empty.
        if (!IsEOF()) {
            GetValues();
            if (Fields && nIndex < Fields->m_Items.size() && Fields->m_Items.at(nIndex))
                strResult = Fields->m_Items.at(nIndex)->Value.toString();
        }
    } else {
        qInfo().noquote() << "CVXDb::toName:" << strError;
    }
    Close();
    Sql = strSavedSql;
    return strResult;
}

// Walks the global chain to its null end on each call; an empty chain gives 0.
short CVXDb::Pool_GetCount() const
{
    short nCount = 0;
    for (const VXDbConnection* p = g_pVXDbConnectionChain; p; p = p->getNext())
        ++nCount;
    return nCount;
}

// Does nothing while the database is closed; a transaction does not open it.
void CVXDb::BeginTrans()
{
    if (Type == VXDBTypeSqliteMemory && Sqlite && Sqlite->isOpen())
        Sqlite->BeginTrans();
}

// Nothing is returned, so a commit that fails shows only in the log; RollbackTrans does the same.
void CVXDb::CommitTrans()
{
    if (Type == VXDBTypeSqliteMemory && Sqlite && Sqlite->isOpen() && !Sqlite->CommitTrans())
        qInfo().noquote() << "CVXDb::CommitTrans:" << Sqlite->getLastErr();
}

void CVXDb::RollbackTrans()
{
    if (Type == VXDBTypeSqliteMemory && Sqlite && Sqlite->isOpen() && !Sqlite->RollbackTrans())
        qInfo().noquote() << "CVXDb::RollbackTrans:" << Sqlite->getLastErr();
}
