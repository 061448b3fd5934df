// Text tools of the report query: SELECT splitting, {name} parameters and the
// discovery of aggregate calls.

#include "jet/VXR/VXRJetSql.h"

#include "globalString.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "model/VXReport/VXRReport/CVXObject.h"

namespace {

// Tells where a word can begin for ParseSQL. Brackets are not in the set because ParseSQL handles
// them before it asks.
bool IsSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('=') || c == QLatin1Char('/') ||
           c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('-');
}

// Compares without regard to case and only over the keyword's length. Near the end of the text
// midRef returns a shorter piece, which then simply does not match. That a word starts at nPos is
// for the caller to check.
bool KeywordAt(const QString& strSql, int nPos, const char* szKeyword)
{
    return strSql.midRef(nPos, static_cast<int>(qstrlen(szKeyword))).compare(QLatin1String(szKeyword),
                                                                              Qt::CaseInsensitive) == 0;
}

enum class Clause { None, Select, From, Where, Group, Order };

}  // namespace

// One pass over the text that looks for keywords outside brackets and cuts a clause whenever the
// next one begins. "SELECT a FROM t WHERE x=1" gives " a ", "FROM t " and "WHERE x=1": the blanks
// around a clause stay. The unnamed flag has no effect.
bool ParseSQL(const QString& strSql, bool, QString& strSelect, QString& strFrom, QString& strWhere,
              QString& strGroup, QString& strOrder)
{
    int nDepth = 0;
    bool bUnbalanced = false;
    bool bSelect = false, bFrom = false, bWhere = false, bGroup = false, bOrder = false;
    bool bSelectFilled = false;
    int nFromStart = -1, nWhereStart = -1, nGroupStart = -1, nOrderStart = -1;

    // Sets the clause begun most recently before nPos (in the precedence the
    // caller names) to its text up to nPos.
    auto closeClause = [&](Clause eClause, int nPos) {
        // The start index includes the keyword, so each clause text begins with it. A clause may
        // be closed only after its start was set, which the flags checked by the callers ensure.
        switch (eClause) {
        case Clause::From: strFrom = strSql.mid(nFromStart, nPos - nFromStart); break;
        case Clause::Where: strWhere = strSql.mid(nWhereStart, nPos - nWhereStart); break;
        case Clause::Group: strGroup = strSql.mid(nGroupStart, nPos - nGroupStart); break;
        case Clause::Order: strOrder = strSql.mid(nOrderStart, nPos - nOrderStart); break;
        default: break;
        }
    };

    for (int i = 0; i < strSql.size(); ++i) {
        const QChar c = strSql.at(i);
        if (c == QLatin1Char('(')) {
            ++nDepth;
            continue;
        }
        if (c == QLatin1Char(')')) {
            // Remembered separately because the depth can return to 0: ")(" ends balanced by count
            // and must still be refused.
            if (--nDepth < 0)
                bUnbalanced = true;
            continue;
        }
        // Inside brackets nothing is a keyword, so the FROM or WHERE of a subquery stays part of
        // the clause around it.
        if (nDepth != 0 || IsSeparator(c))
            continue;
        if (i > 0 && !IsSeparator(strSql.at(i - 1)))
            continue;   // only a word that follows a separator can be a keyword

        if (KeywordAt(strSql, i, "SELECT") && i + 6 < strSql.size() &&
            QStringLiteral("\t\n\r *").contains(strSql.at(i + 6))) {
            // A second SELECT outside brackets after the list was cut, as in a UNION, is refused.
            if (bSelectFilled)
                return false;
            bSelect = true;
        } else if (KeywordAt(strSql, i, "FROM")) {
            if (!bSelect)
                return false;
            // 6 is the length of "SELECT", so the statement has to begin with that word for the
            // list to be cut at the right place.
            strSelect = strSql.mid(6, i - 6);
            bSelectFilled = true;
            bFrom = true;
            nFromStart = i;
        } else if (KeywordAt(strSql, i, "WHERE")) {
            if (!bSelect || !bFrom || bWhere)
                return false;
            closeClause(Clause::From, i);
            bWhere = true;
            nWhereStart = i;
        } else if (KeywordAt(strSql, i, "GROUP")) {
            if (!bSelect || !bFrom || bGroup)
                return false;
            closeClause(bWhere ? Clause::Where : Clause::From, i);
            bGroup = true;
            nGroupStart = i;
        } else if (KeywordAt(strSql, i, "ORDER")) {
            if (!bSelect || !bFrom || bOrder)
                return false;
            // The latest clause seen ends here: GROUP if there was one, otherwise WHERE, otherwise
            // FROM. Closing an earlier one again would make its text swallow the clauses after it.
            closeClause(bGroup ? Clause::Group : bWhere ? Clause::Where : Clause::From, i);
            bOrder = true;
            nOrderStart = i;
        }
    }
    if (nDepth != 0 || bUnbalanced)
        return false;
    // The last clause has no successor to close it and runs to the end of the text. A statement
    // without FROM, such as "SELECT 1", returns true with no output filled.
    if (bOrder)
        closeClause(Clause::Order, strSql.size());
    else if (bGroup)
        closeClause(Clause::Group, strSql.size());
    else if (bWhere)
        closeClause(Clause::Where, strSql.size());
    else if (bFrom)
        closeClause(Clause::From, strSql.size());
    return true;
}

// Copies the text character by character and collects a name between braces. With the value it's
// for the name a, "x={a}" becomes "x='it''s'".
QString ReplaceSqlParameters(const QString& strSource, const SqlParameterLookup& lookup)
{
    QString strOutput;
    QString strName;
    bool bInside = false;
    // Works on whole code points, so a character stored as a surrogate pair is not split.
    const QVector<uint> codes = strSource.toUcs4();
    for (uint code : codes) {
        const QString strChar = QString::fromUcs4(&code, 1);
        if (code == '{') {
            bInside = true;   // a second "{" is dropped and the name goes on
        } else if (code == '}') {
            if (bInside) {
                QString strValue;
                // An empty lookup function counts as an unknown parameter, so the name disappears
                // from the output.
                if (lookup && lookup(strName, strValue)) {
                    // Quoted as an SQL string literal: a value never becomes SQL.
                    strValue.replace(QLatin1Char('\''), QStringLiteral("''"));
                    strOutput += QLatin1Char('\'') + strValue + QLatin1Char('\'');
                }
                strName.clear();
                bInside = false;
            }
        } else if (bInside) {
            strName += strChar;
        } else {
            strOutput += strChar;
        }
    }
    return strOutput;
}

// Finds each call of one function, takes the text between its brackets and adds a request at the
// end of the list unless the same one is already there.
void BatchSQL_Making_Lookfor(const QString& strText, const QString& strFunction, BatchField** ppHead)
{
    if (!ppHead)
        return;
    int nPos = strText.indexOf(strFunction, 0, Qt::CaseInsensitive);
    while (nPos >= 0) {
        const int nOpen = strText.indexOf(QLatin1Char('('), nPos);
        if (nOpen < 0)
            return;
        const int nClose = LookforRightBracket(nOpen, strText);
        if (nClose <= nOpen)
            return;   // never closed (the bracket tool answers -1, or 0 when no bracket follows)
        // Kept exactly as written, and compared with case below, so SUM(Price) and SUM(price) make
        // two requests. The function name is stored in the caller's spelling, so sum(x) and SUM(x)
        // make one.
        const QString strArgument = strText.mid(nOpen + 1, nClose - nOpen - 1);

        // Walks the links rather than the nodes, so an empty list needs no special case: at the
        // end ppTail is the null link where the new request is attached, and the order of
        // discovery is kept.
        BatchField** ppTail = ppHead;
        bool bKnown = false;
        while (*ppTail) {
            if ((*ppTail)->strFunction == strFunction && (*ppTail)->strExpression == strArgument)
                bKnown = true;
            ppTail = &(*ppTail)->pNext;
        }
        if (!bKnown) {
            auto* pField = new BatchField;
            pField->strFunction = strFunction;
            pField->strExpression = strArgument;
            *ppTail = pField;
        }
        // Goes on at the closing bracket, so SUM(SUM(x)) yields one request with the argument
        // SUM(x). A different function inside the brackets is found by its own search.
        nPos = strText.indexOf(strFunction, nClose, Qt::CaseInsensitive);
    }
}

// All objects add to the same list, so a call that several of them share is requested once.
void AppendToBatchFields(BatchField** ppHead, CVXObjects* pObjects)
{
    if (!pObjects)
        return;
    static const char* const kFunctions[] = {"COUNT", "SUM", "AVG", "MAX", "MIN"};
    for (CVXObject* pObject : pObjects->m_Items) {
        // The text of an object that is not calculated is printed as it stands, so a function name
        // in it is no call.
        if (!pObject || !pObject->getCalculated() || pObject->getText().isEmpty())
            continue;
        for (const char* szFunction : kFunctions)
            BatchSQL_Making_Lookfor(pObject->getText(), QLatin1String(szFunction), ppHead);
    }
}

void FreeBatchFields(BatchField* pHead)
{
    while (pHead) {
        // Read before the delete, since the node is gone afterwards. A null head is fine; the
        // caller's own pointer is not reset and must not be used again.
        BatchField* pNext = pHead->pNext;
        delete pHead;
        pHead = pNext;
    }
}
