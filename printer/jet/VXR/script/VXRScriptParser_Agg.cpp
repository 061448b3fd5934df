// Built-in functions: Aggregate functions and IIf.
//
// An aggregate takes its value from the current group's batch row (one row of
// precomputed aggregates per group) or from a statement of its own over the
// report query, run on the in-memory table.

#include "jet/VXR/script/VXRScriptParser.h"

#include "db/CVXDb.h"

#include <QMetaType>
#include <QStringList>
#include <QtDebug>

#include <memory>

namespace {

// Frees a request chain however the function that owns it returns.
struct BatchFieldChainDeleter
{
    void operator()(BatchField* pField) const
    {
        while (pField) {
            BatchField* pNext = pField->pNext;
            delete pField;
            pField = pNext;
        }
    }
};
using BatchFieldChain = std::unique_ptr<BatchField, BatchFieldChainDeleter>;

QString AggregateItem(const QString& strFunction, const QString& strExpression)
{
    return strFunction + QLatin1Char('(') + strExpression + QLatin1Char(')');
}

// The comma splits an aggregate argument from its condition: "amount,Year=2023"
// aggregates amount over the rows where Year=2023. A function call with two
// arguments is split as well; that is how the argument is read.
QString ArgumentValuePart(const QString& strExpression)
{
    const int nComma = strExpression.indexOf(QLatin1Char(','));
    return nComma < 0 ? strExpression : strExpression.left(nComma);
}

QString ArgumentConditionPart(const QString& strExpression)
{
    const int nComma = strExpression.indexOf(QLatin1Char(','));
    if (nComma < 0)
        return QString();
    const int nSecond = strExpression.indexOf(QLatin1Char(','), nComma + 1);
    return nSecond < 0 ? strExpression.mid(nComma + 1) : strExpression.mid(nComma + 1, nSecond - nComma - 1);
}

// Pushes the aggregate's result: numbers as Lua floats, texts as they are,
// dates only where the function allows them, and the empty text when there
// is no value (rather than whatever happens to lie on the stack).
int PushAggregateValue(lua_State* L, const QVariant& value, bool bDates)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        lua_pushnumber(L, value.toDouble());
        return 1;
    case QMetaType::QString:
        return CVXRScriptParser::ReturnText(L, value.toString());
    case QMetaType::QDate:
        return CVXRScriptParser::ReturnText(L, bDates ? value.toDate().toString(Qt::TextDate) : QString());
    case QMetaType::QDateTime:
        return CVXRScriptParser::ReturnText(L, bDates ? value.toDateTime().toString(Qt::TextDate) : QString());
    default:
        return CVXRScriptParser::ReturnText(L, QString());
    }
}

int Aggregate(lua_State* L, const char* szFunction, bool bDates)
{
    size_t nLength = 0;
    const char* szExpression = luaL_checklstring(L, 1, &nLength);   // raises Lua's argument error
    const QString strExpression = QString::fromUtf8(szExpression, static_cast<int>(nLength));
    QVariant value;
    if (gVXRScriptParser)
        gVXRScriptParser->Gather(QLatin1String(szFunction), strExpression, value);
    return PushAggregateValue(L, value, bDates);
}

}  // namespace

void CVXRScriptParser::ResetAggregateState()
{
    m_pBatchDb = nullptr;
    m_bBatchRowValid = false;
    m_strGroupWhere.clear();
    m_AggregateResults.clear();
}

bool CVXRScriptParser::Gather(const QString& strFunction, const QString& strExpression, QVariant& value)
{
    // The batch row holds the totals of the group whose condition is in
    // force. Without a group condition (page header and footer, report footer)
    // or with a calculation text the row does not describe the rows asked
    // for, and an aggregate the row lacks is asked of the table instead.
    if (m_pBatchDb && m_bBatchRowValid && !m_strGroupWhere.isEmpty() && m_strCalcMessage.isEmpty()) {
        QString strColumn;
        long lIndex = -1;
        if (m_pBatchDb->GetOriginalFieldName(1, AggregateItem(strFunction, strExpression), strColumn, lIndex)
            && lIndex >= 0) {
            CVXFields* pFields = nullptr;
            m_pBatchDb->GetFields(&pFields);
            if (!pFields)
                value = 0;
            else if (lIndex < pFields->m_Items.size() && pFields->m_Items.at(static_cast<int>(lIndex)))
                value = pFields->m_Items.at(static_cast<int>(lIndex))->Value;
            return true;
        }
    }

    if (!m_pAggregateDb)
        return true;
    if (!ConstructSQL(m_pAggregateDb, new BatchField{strFunction, strExpression, nullptr}))
        return true;

    const QString strKey = m_pAggregateDb->getSql() + QLatin1Char('\n') + m_pAggregateDb->getSort();
    const auto known = m_AggregateResults.constFind(strKey);
    if (known != m_AggregateResults.constEnd()) {
        if (known->isValid())
            value = *known;
        return true;
    }

    QVariant found;
    QString strError;   // the data-access object logs its own failure
    if (m_pAggregateDb->Open_Inter(strError)) {
        CVXFields* pFields = nullptr;
        if (m_pAggregateDb->GetFields(&pFields) && pFields && !pFields->m_Items.isEmpty()
            && pFields->m_Items.at(0))
            found = pFields->m_Items.at(0)->Value;
    }
    m_AggregateResults.insert(strKey, found);
    if (found.isValid())
        value = found;
    return true;
}

bool CVXRScriptParser::ConstructSQL(CVXDb* pTarget, BatchField* pFields)
{
    BatchFieldChain chain(pFields);
    if (!pFields || !pTarget)
        return false;

    QString strReportSql = m_pVXDb ? m_pVXDb->getSql() : QString();
    QStringList items;

    if (m_bNestSQL) {
        for (const BatchField* p = pFields; p; p = p->pNext)
            items << AggregateItem(p->strFunction, ArgumentValuePart(p->strExpression));
        pTarget->Tools_RemoveOrderBy(strReportSql);
        // The conditions restrict the report query's rows before they are
        // aggregated: filtering the finished aggregate's single row instead
        // would name columns it no longer has.
        const QString conditions[] = {m_strGroupWhere, m_strCalcMessage,
                                      ArgumentConditionPart(pFields->strExpression)};
        for (const QString& strCondition : conditions)
            pTarget->Tools_InsertWhere(strReportSql, strCondition);
        QString strSql = QStringLiteral("SELECT ") + items.join(QLatin1Char(',')) + QStringLiteral(" FROM (")
                         + strReportSql + QLatin1Char(')');
        if (m_lSQLOptions & 8)
            strSql += QStringLiteral(" AS VXTMPTable ");
        pTarget->setSql(strSql);
        return true;
    }

    for (const BatchField* p = pFields; p; p = p->pNext) {
        QString strExpression = p->strExpression;
        if ((m_lSQLOptions & 4) && m_pVXDb) {
            QString strSource;
            long lIndex = -1;
            m_pVXDb->GetOriginalFieldName(0, strExpression, strSource, lIndex);
            if (!strSource.isEmpty())
                strExpression = strSource;
        }
        items << AggregateItem(p->strFunction, strExpression);
    }
    pTarget->Tools_RemoveGroupBy(strReportSql);
    const QString strSelect = items.join(QLatin1Char(','));
    QStringList filters;
    for (const QString& strCondition : {m_strGroupWhere, m_strCalcMessage}) {
        if (!strCondition.isEmpty())
            filters << QLatin1Char('(') + strCondition + QLatin1Char(')');
    }
    const QString strFilter = filters.join(QStringLiteral(" AND "));
    pTarget->setFilter(strFilter);
    pTarget->setSelect(strSelect);
    // The open runs the Sql alone, so the select list and the filter are
    // made part of it here; otherwise every aggregate would read the first
    // field of the report query's first row.
    QString strSql = QStringLiteral("SELECT ") + strSelect + QStringLiteral(" FROM (") + strReportSql
                     + QLatin1Char(')');
    if (!strFilter.isEmpty())
        strSql += QStringLiteral(" WHERE ") + strFilter;
    pTarget->setSql(strSql);
    return true;
}

int CVXRScriptParser::Sum(lua_State* L)
{
    return Aggregate(L, "SUM", false);
}

int CVXRScriptParser::Count(lua_State* L)
{
    return Aggregate(L, "COUNT", false);
}

int CVXRScriptParser::Avg(lua_State* L)
{
    return Aggregate(L, "AVG", false);
}

int CVXRScriptParser::Max(lua_State* L)
{
    return Aggregate(L, "MAX", true);
}

int CVXRScriptParser::Min(lua_State* L)
{
    return Aggregate(L, "MIN", true);
}

int CVXRScriptParser::IIf(lua_State* L)
{
    const int nArgs = lua_gettop(L);
    if (nArgs < 2)
        return ReturnText(L, QStringLiteral("At least two parameter"));
    if (lua_type(L, 1) != LUA_TBOOLEAN)
        return ReturnText(L, QStringLiteral("Condition expression syntax error"));

    int nChosen = 0;
    for (int i = 1; i + 1 <= nArgs; i += 2) {
        if (lua_toboolean(L, i)) {
            nChosen = i + 1;
            break;
        }
    }
    if (nChosen == 0 && nArgs % 2 == 1)
        nChosen = nArgs;   // the lone last argument is the default
    if (nChosen == 0)
        return ReturnText(L, QString());

    switch (lua_type(L, nChosen)) {
    case LUA_TNIL:
        return ReturnText(L, QString());
    case LUA_TSTRING:
    case LUA_TNUMBER: {
        const QString strText = getParameterValue(L, nChosen);
        qDebug().noquote() << strText;
        return ReturnText(L, strText);
    }
    default:
        break;
    }
    if (lua_iscfunction(L, nChosen)) {
        // A built-in handed over uncalled is called with this call's arguments.
        lua_pushvalue(L, nChosen);
        for (int i = 1; i <= nArgs; ++i)
            lua_pushvalue(L, i);
        lua_call(L, nArgs, 1);
        return 1;
    }
    lua_pushvalue(L, nChosen);
    return 1;
}
