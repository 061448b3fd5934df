// Group queries: group layouts, the batch query of a group level, group
// conditions and group counts.

#include "jet/VXR/VXRJetGroup.h"

#include "QVariantUtils.h"
#include "db/CVOGSqlite.h"
#include "db/CVXDb.h"
#include "db/SqlQuote.h"
#include "db/memoryDB/CSqliteMemoryDB.h"
#include "globalString.h"
#include "jet/VXR/VXRJetInfo.h"
#include "jet/VXR/VXRJetSql.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "model/VXReport/VXRReport/CVXRReport.h"
#include "model/VXReport/VXRReport/CVXRSection.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtDebug>

#include <memory>

namespace VXRJetGroup {

namespace {

const char* const kGroupIndexName = "vog_group_columns";

void FreeRequests(BatchField* pField)
{
    while (pField) {
        BatchField* pNext = pField->pNext;
        delete pField;
        pField = pNext;
    }
}

// A group expression with a "(" past its first character is computed; it is
// read under an alias of its own.
QString GroupAlias(const QString& strExpression, int nIndex)
{
    return strExpression.indexOf(QLatin1Char('('), 1) > 0 ? QStringLiteral("VXG%1").arg(nIndex) : strExpression;
}

// The field behind a group or sort expression. The lookup answers with the
// name itself when the query does not rename it, and with nothing for the
// first column of "select *"; either way the expression names the column.
QString SourceField(CVXDb* pDb, const QString& strExpression)
{
    QString strField;
    long lIndex = -1;
    pDb->GetOriginalFieldName(0, strExpression, strField, lIndex);
    return strField.isEmpty() ? strExpression : strField;
}

JETGroupLayout* GroupAt(CVXRJetInfo* pJetInfo, int nIndex)
{
    const auto& groups = pJetInfo->m_Groups.m_Items;
    return nIndex >= 0 && nIndex < groups.size() ? groups.at(nIndex) : nullptr;
}

// The levels 0 to nLevel that take part in group queries.
QList<JETGroupLayout*> QueryLevels(CVXRJetInfo* pJetInfo, int nLevel)
{
    QList<JETGroupLayout*> levels;
    for (int i = 0; i <= nLevel; ++i) {
        JETGroupLayout* pGroup = GroupAt(pJetInfo, i);
        if (pGroup && !pGroup->m_strGroupBy.isEmpty())
            levels << pGroup;
    }
    return levels;
}

// Whether the batch row the object stands on holds the groups now open:
// its leading columns are the group values of the levels, in order.
bool BatchRowHoldsOpenGroups(CVXRJetInfo* pJetInfo, CVXDb* pBatchDb, int nLevel)
{
    if (pBatchDb->IsEOF())
        return false;
    CVXFields* pFields = nullptr;
    pBatchDb->GetFields(&pFields);
    if (!pFields)
        return false;
    const QList<JETGroupLayout*> levels = QueryLevels(pJetInfo, nLevel);
    if (pFields->m_Items.size() < levels.size())
        return false;
    for (int i = 0; i < levels.size(); ++i) {
        const CVXField* pField = pFields->m_Items.at(i);
        if (!pField || !levels.at(i)->m_vValue.isValid()
            || QVariant2String(pField->Value) != QVariant2String(levels.at(i)->m_vValue))
            return false;
    }
    return true;
}

void SetParserBatch(CVXRJetInfo* pJetInfo, CVXDb* pBatchDb, bool bValid)
{
    if (!pJetInfo->m_pScriptParser)
        return;
    pJetInfo->m_pScriptParser->m_pBatchDb = pBatchDb;
    pJetInfo->m_pScriptParser->m_bBatchRowValid = bValid;
}

}  // namespace

void FillGroupLayouts(CVXRJetInfo* pJetInfo, const SectionFiller& fillSection)
{
    if (pJetInfo->m_pScriptParser)
        pJetInfo->m_pScriptParser->ResetAggregateState();
    CVXDb* pDb = pJetInfo->m_pDb;
    if (!pDb || !pJetInfo->m_pReport)
        return;
    const auto& templateGroups = pJetInfo->m_pReport->Groups.m_Items;
    // One layout per template entry, so that layout e always pairs with
    // template group e, as the report query step pairs them.
    for (int e = 0; e < templateGroups.size(); ++e)
        pJetInfo->m_Groups.m_Items.append(new JETGroupLayout);

    for (int e = 0; e < templateGroups.size(); ++e) {
        CVXRGroup* pTemplate = templateGroups.at(e);
        JETGroupLayout* pGroup = pJetInfo->m_Groups.m_Items.at(e);
        if (!pTemplate || !pTemplate->getEnabled())
            continue;   // a disabled group keeps an empty layout
        pGroup->m_strGroupBy = pTemplate->getGroupBy();
        pGroup->m_strOrderBy = pTemplate->getOrderBy();
        pGroup->m_nSort = pTemplate->getSort();
        pGroup->m_bRepeat = pTemplate->getRepeat();
        if (!pGroup->m_strGroupBy.isEmpty()) {
            pGroup->m_strGroupByField = SourceField(pDb, pGroup->m_strGroupBy);
            pGroup->m_strOrderByField =
                pGroup->m_strOrderBy.isEmpty() ? QString() : SourceField(pDb, pGroup->m_strOrderBy);
            pGroup->m_strGroupByAlias = GroupAlias(pGroup->m_strGroupBy, e);
            if (pGroup->m_strGroupByAlias != pGroup->m_strGroupBy && !pDb->getSql().isEmpty()) {
                QString strSql = pDb->getSql();
                pDb->Tools_InsertSelect(strSql, pGroup->m_strGroupBy + QStringLiteral(" as ")
                                                    + pGroup->m_strGroupByAlias);
                pDb->setSql(strSql);
            }
            pGroup->m_strOrderByAlias = GroupAlias(pGroup->m_strOrderBy, e);
        }
        if (pTemplate->getSectionHeader())
            fillSection(pGroup->m_Header, pTemplate->getSectionHeader());
        if (pTemplate->getSectionFooter())
            fillSection(pGroup->m_Footer, pTemplate->getSectionFooter());
    }
}

bool CreateGroupIndexes(CVXRJetInfo* pJetInfo, QString& strError)
{
    if (!pJetInfo->m_pDb || !pJetInfo->m_pDb->Sqlite)
        return true;
    static const QRegularExpression plainName(QStringLiteral("^\\w+$"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    QStringList columns;
    for (JETGroupLayout* pGroup : QueryLevels(pJetInfo, pJetInfo->m_Groups.m_Items.size() - 1)) {
        if (plainName.match(pGroup->m_strGroupByField).hasMatch()
            && !columns.contains(SqlQuoteIdentifier(pGroup->m_strGroupByField)))
            columns << SqlQuoteIdentifier(pGroup->m_strGroupByField);
    }

    CSqliteMemoryDB* pMemoryDb = pJetInfo->m_pDb->Sqlite->getMomeryDb();
    CVXDb db;
    db.setType(VXDBTypeSqliteMemory);
    db.Sqlite->setMomeryDb(pMemoryDb);
    // The index of an earlier layout phase may name other columns.
    if (!db.Execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(kGroupIndexName)), strError))
        return false;
    if (columns.isEmpty())
        return true;
    // After the group columns come the row's place in the data (vog_id, so
    // the rows of a group keep their data order) and every other column, so
    // that the report's reads find whole rows in the index. Reading a row
    // through an index of the group columns alone looks it up in the table,
    // all over the table when the data are not in group order: that costs
    // more than building the larger index.
    if (pMemoryDb) {
        for (const QString& strColumn : pMemoryDb->ColumnNames()) {
            const QString strQuoted = SqlQuoteIdentifier(strColumn);
            if (!columns.contains(strQuoted, Qt::CaseInsensitive))
                columns << strQuoted;
        }
    }
    return db.Execute(QStringLiteral("CREATE INDEX %1 ON t_vogPrint(%2)")
                          .arg(QLatin1String(kGroupIndexName), columns.join(QLatin1Char(','))),
                      strError);
}

void GroupSQL_CreateGroupSelectFields(CVXRJetInfo* pJetInfo, int nLevel, QString& strFields)
{
    QStringList fields;
    for (JETGroupLayout* pGroup : QueryLevels(pJetInfo, nLevel))
        fields << pGroup->m_strGroupByField;
    strFields = fields.join(QStringLiteral(", "));
}

void GroupSQL_CreateOrderByClause(CVXRJetInfo* pJetInfo, int nLevel, QString& strOrder)
{
    QStringList items;
    for (JETGroupLayout* pGroup : QueryLevels(pJetInfo, nLevel))
        items << pGroup->m_strGroupByField + (pGroup->m_nSort == 2 ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    strOrder = items.join(QStringLiteral(", "));
}

void GroupSQL_CreateAggregates_NestSQL(BatchField* pFields, CVXDb*, long long, QString& strItems)
{
    QStringList items;
    for (const BatchField* p = pFields; p; p = p->pNext)
        items << p->strFunction + QLatin1Char('(') + p->strExpression + QLatin1Char(')');
    strItems = items.join(QLatin1Char(','));
}

void GroupSQL_CreateAggregates_NotNestSQL(BatchField* pFields, CVXDb* pDb, long long, QString& strItems)
{
    QStringList items;
    for (const BatchField* p = pFields; p; p = p->pNext) {
        QString strSource;
        long lIndex = -1;
        if (pDb)
            pDb->GetOriginalFieldName(0, p->strExpression, strSource, lIndex);
        if (strSource.isEmpty())
            items << p->strFunction + QLatin1Char('(') + p->strExpression + QLatin1Char(')');
        else if (HasAggregateOperator(strSource, p->strFunction))
            items << strSource;
        else
            items << p->strFunction + QLatin1Char('(') + strSource + QLatin1Char(')');
    }
    strItems = items.join(QLatin1Char(','));
}

bool HasAggregateOperator(const QString& strExpression, const QString& strName)
{
    const int nName = strExpression.indexOf(strName, 0, Qt::CaseInsensitive);
    if (nName < 0)
        return false;
    const int nOpen = strExpression.indexOf(QLatin1Char('('), nName + strName.size());
    // The closing position lies past the bracket; 0 and -1 mean none closes it.
    return nOpen >= 0 && LookforRightBracket(nOpen, strExpression) > nOpen;
}

bool ConstructSQL_New(CVXRJetInfo* pJetInfo, CVXDb* pTarget, BatchField* pFields, int nLevel)
{
    if (!pFields || !pTarget)
        return false;
    try {
        QString strGroup;
        QString strOrder;
        GroupSQL_CreateGroupSelectFields(pJetInfo, nLevel, strGroup);
        GroupSQL_CreateOrderByClause(pJetInfo, nLevel, strOrder);
        CVXRScriptParser* pParser = pJetInfo->m_pScriptParser;
        CVXDb* pReportDb = pParser ? pParser->m_pVXDb : nullptr;
        QString strReportSql = pReportDb ? pReportDb->getSql() : QString();

        QString strAggregates;
        if (pJetInfo->m_bNestSQL) {
            GroupSQL_CreateAggregates_NestSQL(pFields, nullptr, 0, strAggregates);
            pTarget->Tools_RemoveOrderBy(strReportSql);
        } else {
            GroupSQL_CreateAggregates_NotNestSQL(pFields, pReportDb, 4, strAggregates);
            if (strReportSql.isEmpty()) {
                pTarget->setSql(QString());
                return true;
            }
        }
        QString strColumns = strGroup;
        if (!strAggregates.isEmpty())
            strColumns += (strGroup.isEmpty() ? QString() : QStringLiteral(",")) + strAggregates;
        // Both forms read the report query as a subquery: it selects every
        // column of the table, so source fields and columns are the same names.
        QString strSql = QStringLiteral("SELECT\r\n") + strColumns + QStringLiteral("\r\nFROM (") + strReportSql
                         + QStringLiteral(") AS VXTMPTable ");
        if (!strGroup.isEmpty())
            strSql += QStringLiteral("\r\nGROUP BY ") + strGroup;
        if (!strOrder.isEmpty())
            strSql += QStringLiteral("\r\nORDER BY ") + strOrder;
        pTarget->setSql(strSql);
        return true;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nConstructSQL_New:" << e.what();
    } catch (...) {
        qCritical().noquote() << "\r\nConstructSQL_New: unexpected exception";
    }
    return false;
}

bool BatchSQL_Making_Group(CVXRJetInfo* pJetInfo, int nLevel, const RequestCollector& collect)
{
    JETGroupLayout* pGroup = GroupAt(pJetInfo, nLevel);
    if (!pGroup) {
        qCritical().noquote() << "BatchSQL_Making_Group:GroupLayout is null";
        return false;
    }
    CVXRScriptParser* pParser = pJetInfo->m_pScriptParser;
    if (!pGroup->m_pBatchDb || (pParser && !pParser->m_strCalcMessage.isEmpty()))
        return false;
    BatchField* pRequests = collect ? collect(nLevel) : nullptr;
    if (!pRequests)
        return false;
    const bool bBuilt = ConstructSQL_New(pJetInfo, pGroup->m_pBatchDb, pRequests, nLevel);
    FreeRequests(pRequests);
    if (!bBuilt)
        return false;

    // The rows are walked one group at a time and the walk ends at the end
    // of the result: counting them first would run the whole GROUP BY twice.
    QString strError;
    if (!OpenTimed(pJetInfo, pGroup->m_pBatchDb, strError)) {
        qCritical().noquote() << strError;
        return false;
    }
    pGroup->m_bBatchRowValid = true;
    SetParserBatch(pJetInfo, pGroup->m_pBatchDb, true);
    return true;
}

void JET_Making_CheckGroupHeader_UseGroupBatchSQL(CVXRJetInfo* pJetInfo, long nLevel,
                                                  const RequestCollector& collect)
{
    JETGroupLayout* pGroup = GroupAt(pJetInfo, static_cast<int>(nLevel));
    if (!pGroup)
        return;
    if (pGroup->m_bUseBatch) {
        pGroup->m_bUseBatch = false;
        qDebug().noquote() << QStringLiteral("\r\n尝试启用分组优化查询");
        if (!BatchSQL_Making_Group(pJetInfo, static_cast<int>(nLevel), collect))
            qDebug().noquote() << QStringLiteral("放弃使用分组优化查询");
        qDebug().noquote() << "......................................";
    } else if (pGroup->m_bBatchRowValid && pGroup->m_pBatchDb) {
        pGroup->m_pBatchDb->MoveNext();
        if (pGroup->m_pBatchDb->IsEOF())
            pGroup->m_bBatchRowValid = false;
    }
    if (pGroup->m_bBatchRowValid && pGroup->m_pBatchDb
        && !BatchRowHoldsOpenGroups(pJetInfo, pGroup->m_pBatchDb, static_cast<int>(nLevel))) {
        qDebug().noquote() << "\r\nbatch rows do not follow the groups; aggregates ask the table";
        pGroup->m_bBatchRowValid = false;
    }
    // The parser follows this level in every case: a level whose batch
    // failed must not leave an outer level's row answering for its groups.
    SetParserBatch(pJetInfo, pGroup->m_bBatchRowValid ? pGroup->m_pBatchDb : nullptr, pGroup->m_bBatchRowValid);
}

void GroupSQL_CreateWhereClause(CVXRJetInfo* pJetInfo, int nLevel, QString& strWhere)
{
    QStringList conditions;
    for (JETGroupLayout* pGroup : QueryLevels(pJetInfo, nLevel)) {
        const QString strColumn = (pJetInfo->m_lSQLOptions & 2) ? pGroup->m_strGroupByField : pGroup->m_strGroupBy;
        const QString strValue = QVariant2String(pGroup->m_vValue);
        if (strValue.isEmpty()) {
            // The empty group holds the rows whose value reads as empty text:
            // NULL and the empty text alike.
            conditions << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(strColumn);
        } else {
            conditions << strColumn + QLatin1Char('=')
                              + (pGroup->m_nFieldType == 0 ? SqlQuoteString(strValue) : SqlLiteralFromText(strValue));
        }
    }
    strWhere = conditions.join(QStringLiteral(" AND "));
}

long ConstructSQLWhere_New(CVXRJetInfo* pJetInfo, long nLevel, CVXFields*, QString& strWhere)
{
    if (nLevel < 0) {
        strWhere.clear();
        return 0;
    }
    GroupSQL_CreateWhereClause(pJetInfo, static_cast<int>(nLevel), strWhere);
    return 0;
}

long JET_GetGroupCount(CVXRJetInfo* pJetInfo, CVXFields* pFields, const QString& strExpression, int nLevel,
                       const QString& strSql, int& nCount)
{
    nCount = 0;
    CVXDb* pDb = pJetInfo->m_pAggregateDb;
    if (!pDb)
        return 0;
    QString strParentWhere;
    ConstructSQLWhere_New(pJetInfo, nLevel - 1, pFields, strParentWhere);
    QString strInner = strSql;
    pDb->Tools_InsertWhere(strInner, strParentWhere);
    pDb->setSql(QStringLiteral("select count(") + strExpression + QStringLiteral(") as group_count from (")
                + strInner + QStringLiteral(" group by ") + strExpression + QLatin1Char(')'));
    // A count is one row; only its value is read.
    QString strError;   // the data-access object logs its own failure
    if (OpenTimed(pJetInfo, pDb, strError)) {
        CVXFields* pResult = nullptr;
        if (pDb->GetFields(&pResult) && pResult && !pResult->m_Items.isEmpty() && pResult->m_Items.at(0))
            nCount = pResult->m_Items.at(0)->Value.toInt();
    }
    pDb->Close_Inter();
    return 0;
}

}  // namespace VXRJetGroup
