#pragma once
// The report's view of its data: a database kind, connection settings and a
// query text, run through the query service over the in-memory table, with
// the current row exposed as a list of fields. The object walks its rows
// forward and remembers each field's value of the row before, which it can
// swap in while a group footer is evaluated.
//
// Only kind 98 reaches data; other kinds are carried as settings. The SQL
// text tools (keyword scanner, clause rewriting, SELECT-list analysis,
// parameter markers) are members too; they live in CVXDbSqlTools.cpp.

#include "db/CVXField.h"
#include "db/VXDbConnection.h"
#include "model/CObjectArray.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class CVOGSqlite;

enum VXDBTypeEnum : int {
    VXDBType0 = 0,
    VXDBType2 = 2,              // every open uses the count form
    VXDBType3 = 3,
    VXDBType5 = 5,
    VXDBTypeSqliteMemory = 98,  // the in-memory SQLite database
    VXDBType99 = 99
};

// One keyword found by the scanner.
struct SQLKEYWORDS
{
    QString Keyword;    // as written; "," for a comma; empty for the end marker
    int Position = 0;   // of its first character; the text's length for the end marker
};

struct tagVXTableInfo
{
    QString Name;
    QString Kind;
};

struct tagVXFieldInfo
{
    QString Name;
};

class CVXDb
{
public:
    CVXDb();
    ~CVXDb();
    CVXDb(const CVXDb&) = delete;
    CVXDb& operator=(const CVXDb&) = delete;

    // Connection.
    bool Connect();
    void Disconnect();
    bool Close_Inter();
    void Close() { Close_Inter(); }

    // Opening. Every open starts with a fresh field list: a CVXFields pointer
    // handed out before must not be used afterwards.
    bool Open_Inter(QString& strError);
    // As Open_Inter without counting the rows first: for a result walked
    // forward that only asks whether it has a row. GetCount still answers,
    // counting when first asked.
    bool Open_Uncounted(QString& strError);
    bool Open_Struct(QString& strError);   // the columns, no rows
    bool Open();
    bool Open_Count();
    QString GetInterSql() const { return InterSql; }
    bool Execute(const QString& strSql, QString& strError);

    // Fields and values of the current row.
    bool GetFields(CVXFields** ppFields);
    // Which columns reading a row converts: one whose alias the filter
    // refuses keeps a null value, which spares converting columns nobody
    // reads. Asking GetFieldIndex for a column reads it from then on. Without
    // a filter (the default) every column is read. Takes effect at the next
    // open; Copy does not pass it on.
    void SetColumnFilter(std::function<bool(const QString& strAlias)> filter) { ColumnFilter = std::move(filter); }
    void GetValues();
    bool GetValues_SqliteMemory();
    void ReleaseVXFields();
    // Always true; lIndex is -1 when no field has that alias. A column the
    // filter left unread is read from now on, starting with the current row.
    bool GetFieldIndex(const QString& strName, long& lIndex, long& lType);
    bool getFieldCount(long& lCount);
    bool getFieldValue(QVariant key, QVariant* pValue);
    bool getFieldName(QVariant, QVariant&) { return true; }
    void GetFieldValueHelper(const QString&, long&, QVariant*) {}

    // Navigation (kind 98).
    long MoveFirst();
    long MoveLast();
    long MoveNext();
    long MovePrev();
    bool MoveGoto(long) { return true; }
    bool IsEOF();
    bool IsBOF();
    long GetCount(long& lCount);

    // Previous values, for group footers.
    void Begin_PrevValues();
    void End_PrevValues();

    // Copies the query and connection settings (not the results) into pTarget.
    void Copy(CVXDb* pTarget);

    // Errors.
    void ResetError();
    void GetError(long& lCode, QString& strText);

    // Database information (kind 98).
    bool GetFieldsInfo(const QString& strTable, long& lCount, tagVXFieldInfo** ppInfo);
    bool GetTablesInfo(long& lCount, tagVXTableInfo** ppInfo);
    void ReleaseVXTableInfo();
    void ReleaseVXFieldInfo();
    QString toName(short nIndex, QVector<QString>& params);

    // Transactions (kind 98).
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // Connection pool: no pooled connections in this system.
    short Pool_GetMax() const { return 20; }
    // Length of the process-wide chain of connection records; nothing links
    // a record into it, so this is 0.
    short Pool_GetCount() const;
    bool Pool_GetInfo(short, QString&, short& nOut)
    {
        nOut = 0;
        return false;
    }
    void AlertDbInfo() {}
    void Syntax() {}
    void Stop() {}

    // Accessors.
    VXDBTypeEnum getType() const { return Type; }
    void setType(VXDBTypeEnum eType) { Type = eType; }
    QString getConnectionString() const { return ConnectionString; }
    void setConnectionString(const QString& str) { ConnectionString = str; }
    QString getServer() const { return Server; }
    void setServer(const QString& str) { Server = str; }
    QString getDatabase() const { return Database; }
    void setDatabase(const QString& str) { Database = str; }
    QString getUser() const { return User; }
    void setUser(const QString& str) { User = str; }
    QString getPassword() const { return Password; }
    void setPassword(const QString& str) { Password = str; }
    QString getCharset() const { return Charset; }
    void setCharset(const QString& str) { Charset = str; }
    QString getSql() const { return Sql; }
    void setSql(const QString& str) { Sql = str; }
    QString getFilter() const { return Filter; }
    void setFilter(const QString& str) { Filter = str; }
    QString getSort() const { return Sort; }
    void setSort(const QString& str) { Sort = str; }
    QString getSelect() const { return Select; }
    void setSelect(const QString& str) { Select = str; }
    QString GetReportPath() const { return ReportPath; }
    void SetReportPath(const QString& str) { ReportPath = str; }
    QString GetProjectPath() const { return ProjectPath; }
    void SetProjectPath(const QString& str) { ProjectPath = str; }
    QString GetProjectDbList() const { return ProjectDbList; }
    void SetProjectDbList(const QString& str) { ProjectDbList = str; }
    QString getBdoId() const { return BdoId; }
    void setBdoId(const QString& str) { BdoId = str; }
    QString getBdoName() const { return BdoName; }
    void setBdoName(const QString& str) { BdoName = str; }
    QString getBdoAlias() const { return BdoAlias; }
    void setBdoAlias(const QString& str) { BdoAlias = str; }
    short getUseBdo() const { return UseBdo; }
    void setUseBdo(short n) { UseBdo = n; }
    long getFetchCount() const { return FetchCount; }
    void setFetchCount(long l) { FetchCount = l; }
    bool getSilence() const { return Silence; }
    void setSilence(bool b) { Silence = b; }
    void SetModified(bool b) { Modified = b; }

    // SQL text tools (CVXDbSqlTools.cpp). The rewriting operations change the
    // text in place and return true.
    static void SQL_DistillKeys(const QString& strSql, const QVector<QString>& keys,
                                CObjectArray<SQLKEYWORDS*>& records);
    bool Tools_RemoveGroupBy(QString& strSql);
    bool Tools_RemoveOrderBy(QString& strSql);
    bool Tools_InsertFrom(QString& strSql, const QString& strFragment);
    bool Tools_InsertSelect(QString& strSql, const QString& strFragment);
    bool Tools_InsertGroupBy(QString& strSql, const QString& strFragment, bool bFlag);
    bool Tools_InsertOrderBy(QString& strSql, const QString& strFragment, bool bFlag);
    // Becomes a query of exactly the rows of strSql that satisfy the
    // condition, with the same columns: the filter applies before any
    // aggregation done outside it.
    bool Tools_InsertWhere(QString& strSql, const QString& strCondition);

    bool ConstructSql_InsertFROM(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int);
    bool ConstructSql_InsertSELECT(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int);
    bool ConstructSql_InsertWHERE(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int);
    bool ConstructSql_InsertSORT(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int, bool,
                                 bool);
    bool ConstructSql_InsertGROUP(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int, bool,
                                  bool);
    bool ConstructSql_SORT(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int);
    bool ConstructSql_GROUP(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int);
    bool ConstructSql_SELECT(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int);
    bool ConstructSql(QString&);
    QString ConstructSql_Tools_DeleteDuplicatedItem(const QString&, const QString&);

    QString ConstructSql_New() const { return Sql; }
    bool IsSQLExec(const QString&, int&, int&) { return false; }

    bool GetOriginalFieldName(short nMode, const QString& strName, QString& strOriginal, long& lIndex);
    bool ConstructSql_ParseSQLParas(QVector<QString>& params);
    void ConstructSql_AddSQLParas(QVector<QString>& params);

    // The keyword sets of the scanner.
    static QVector<QString> ClauseKeys();
    static QVector<QString> ClauseKeysWithLimit();

    std::unique_ptr<CVOGSqlite> Sqlite;   // public: the engine binds it to the in-memory database

private:
    bool Open_Inter_Inter(bool bStructOnly, QString& strError, bool bCount = true);
    // Splits "name=value"; false for an entry without "=".
    static bool SplitParameter(const QString& strEntry, QString& strName, QString& strValue);

    bool Silence = true;
    VXDBTypeEnum Type = VXDBType0;
    QString ConnectionString;
    QString Server;
    QString Database;
    QString User;
    QString Password;
    QString Charset;
    QString Sql;
    QString InterSql;        // the text that the last open built and ran
    QString Filter;          // stored and copied; not applied
    QString Sort;            // appended as ORDER BY on open
    QString Select;          // read by GetOriginalFieldName only
    QString ReportPath;
    QString ProjectPath;
    QString ProjectDbList;
    short UseBdo = 0;
    QString BdoId;
    QString BdoName;
    QString BdoAlias;
    bool Modified = false;
    std::unique_ptr<CVXFields> Fields;   // the fields of the current result
    std::function<bool(const QString&)> ColumnFilter;   // empty: every column is read
    QVector<bool> ColumnsRead;           // of the current result, by position
    long FieldCount = 0;                 // 0 until the first read after an open
    // The engine asks for the fields of one record several times (detail,
    // group footers, group headers): a row's values are converted once.
    quint64 ValuesReadAt = 0;            // Sqlite's RowSerial when Fields hold its row; 0: not
    std::vector<tagVXTableInfo> TablesInfo;
    long TablesCount = 0;
    std::vector<tagVXFieldInfo> FieldsInfo;
    long FieldsInfoCount = 0;
    long ErrorCode = 0;
    QString ErrorText;
    long FetchCount = 0;
    bool CountOnce = false;   // the next open uses the count form
    CObjectArray<VXDbConnection*> Connections;   // owning; nothing fills it
};
