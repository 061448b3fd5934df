// The SQL text tools of CVXDb: they read and rewrite query texts without
// running them. Clause rewriting is reduced in this system: the construction
// steps place nothing, so every rewriting operation but the where insertion
// leaves the text as it was.

#include "db/CVXDb.h"

#include "db/SqlQuote.h"
#include "db/TextSplit.h"

namespace {

const int kMaxWordLength = 99;   // a word that reaches this length is dropped

// Appends a record when the word, lowercased, equals one of the keys, so the keys themselves must
// be given in lower case. Keyword keeps the spelling of the text: "From" matches "from" and is
// stored as "From". The record is handed over to the array; the callers here never delete one
// themselves.
void TestWord(const QString& strWord, int nPosition, const QVector<QString>& keys,
              CObjectArray<SQLKEYWORDS*>& records)
{
    if (strWord.isEmpty())
        return;
    const QString strLower = strWord.toLower();
    for (const QString& strKey : keys) {
        if (strLower == strKey) {
            auto* pRecord = new SQLKEYWORDS;
            pRecord->Keyword = strWord;
            pRecord->Position = nPosition;
            records.m_Items.append(pRecord);
            return;
        }
    }
}

// The name a column expression stands for: the text after its last space
// before the first "[" (DISTINCT Amount gives Amount; [Unit Price] stays whole).
QString NameForm(const QString& strExpression)
{
    // With a bracket at 0 no search is made: a start of -1 means "from the last character" to
    // lastIndexOf, which would cut [Unit Price] down to Price]. For DISTINCT [Unit Price] the
    // bracket is at 9, the space before it at 8, and [Unit Price] remains.
    const int nBracket = strExpression.indexOf(QLatin1Char('['));
    int nSpace = -1;
    if (nBracket < 0)
        nSpace = strExpression.lastIndexOf(QLatin1Char(' '));
    else if (nBracket > 0)
        nSpace = strExpression.lastIndexOf(QLatin1Char(' '), nBracket - 1);
    return nSpace > 0 ? strExpression.mid(nSpace + 1) : strExpression;
}

}  // namespace

// In lower case, as TestWord compares them. ORDER BY and GROUP BY each give two records, the
// second one for "by".
QVector<QString> CVXDb::ClauseKeys()
{
    return {QStringLiteral("select"), QStringLiteral("from"), QStringLiteral("where"),
            QStringLiteral("order"),  QStringLiteral("group"), QStringLiteral("by")};
}

QVector<QString> CVXDb::ClauseKeysWithLimit()
{
    QVector<QString> keys = ClauseKeys();
    keys.append(QStringLiteral("limit"));
    return keys;
}

// Collects characters into a word and tests it at each space or line break, recording matches in
// text order. Only text at bracket depth 0 and outside double quotes counts, so the keywords of a
// parenthesised subquery and the comma in ROUND(a, 2) are not found. The array always receives an
// end marker last, even for an empty text.
void CVXDb::SQL_DistillKeys(const QString& strSql, const QVector<QString>& keys,
                            CObjectArray<SQLKEYWORDS*>& records)
{
    QString strWord;
    int nWordStart = 0;
    int nDepth = 0;
    bool bQuoted = false;
    const int nLength = strSql.size();
    for (int i = 0; i < nLength; ++i) {
        const QChar c = strSql.at(i);
        // The depth changes before the character is judged: an opening bracket already counts as
        // inside, while the bracket that returns the depth to 0 is collected as part of the next
        // word.
        if (c == QLatin1Char('[') || c == QLatin1Char('('))
            ++nDepth;
        else if (c == QLatin1Char(']') || c == QLatin1Char(')'))
            --nDepth;

        if (c == QLatin1Char('"')) {
            if (!bQuoted) {
                bQuoted = true;
                strWord.clear();
                continue;
            }
            bQuoted = false;
            if (nDepth != 0) {
                strWord.clear();
                continue;
            }
            // A closing quote at depth 0 is an ordinary character.
        } else if (nDepth != 0 || bQuoted) {
            // Nothing inside brackets or double quotes is collected.
            strWord.clear();
            continue;
        }

        if (c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            TestWord(strWord, nWordStart, keys, records);
            strWord.clear();
            continue;
        }
        if (c == QLatin1Char(',')) {
            // The comma takes the same test as a word, so it is recorded only when the caller
            // lists "," among the keys.
            TestWord(QStringLiteral(","), i, keys, records);
            strWord.clear();
            continue;
        }
        if (strWord.isEmpty())
            nWordStart = i;
        strWord.append(c);
        if (strWord.size() >= kMaxWordLength)
            strWord.clear();
        // A word that runs to the end of the text has no separator after it and would otherwise go
        // untested.
        if (i == nLength - 1)
            TestWord(strWord, nWordStart, keys, records);
    }
    // The end marker lets callers read the first record without a size check and treat the end of
    // the text as the end of the last segment.
    auto* pEnd = new SQLKEYWORDS;
    pEnd->Position = nLength;
    records.m_Items.append(pEnd);
}

// Removal goes through the same step as insertion, with an empty fragment and true as the last
// argument; the insert operations pass false there.
bool CVXDb::Tools_RemoveGroupBy(QString& strSql)
{
    CObjectArray<SQLKEYWORDS*> records;
    SQL_DistillKeys(strSql, ClauseKeys(), records);
    ConstructSql_InsertGROUP(strSql, QString(), records, 0, true, true);
    return true;
}

bool CVXDb::Tools_RemoveOrderBy(QString& strSql)
{
    CObjectArray<SQLKEYWORDS*> records;
    SQL_DistillKeys(strSql, ClauseKeys(), records);
    ConstructSql_InsertSORT(strSql, QString(), records, 0, true, true);
    return true;
}

bool CVXDb::Tools_InsertFrom(QString& strSql, const QString& strFragment)
{
    if (strFragment.isEmpty())
        return true;
    CObjectArray<SQLKEYWORDS*> records;
    SQL_DistillKeys(strSql, ClauseKeys(), records);
    ConstructSql_InsertFROM(strSql, strFragment, records, 0);
    return true;
}

bool CVXDb::Tools_InsertSelect(QString& strSql, const QString& strFragment)
{
    if (strFragment.isEmpty())
        return true;
    CObjectArray<SQLKEYWORDS*> records;
    SQL_DistillKeys(strSql, ClauseKeys(), records);
    ConstructSql_InsertSELECT(strSql, strFragment, records, 0);
    return true;
}

bool CVXDb::Tools_InsertGroupBy(QString& strSql, const QString& strFragment, bool bFlag)
{
    if (strFragment.isEmpty())
        return true;
    CObjectArray<SQLKEYWORDS*> records;
    SQL_DistillKeys(strSql, ClauseKeys(), records);
    ConstructSql_InsertGROUP(strSql, strFragment, records, 0, bFlag, false);
    return true;
}

bool CVXDb::Tools_InsertOrderBy(QString& strSql, const QString& strFragment, bool bFlag)
{
    if (strFragment.isEmpty())
        return true;
    CObjectArray<SQLKEYWORDS*> records;
    SQL_DistillKeys(strSql, ClauseKeys(), records);
    ConstructSql_InsertSORT(strSql, strFragment, records, 0, bFlag, false);
    return true;
}

// The condition is pasted in verbatim, so its values must already be SQL literals, and it can name
// only columns that strSql returns: after Price AS p it must say p. strSql must not end in a
// semicolon, which would land inside the parentheses. With "SELECT a FROM t LIMIT 5" and "a > 1",
// the limit picks its five rows first and the condition then filters those.
bool CVXDb::Tools_InsertWhere(QString& strSql, const QString& strCondition)
{
    if (strCondition.isEmpty())
        return true;
    CObjectArray<SQLKEYWORDS*> records;
    SQL_DistillKeys(strSql, ClauseKeysWithLimit(), records);
    // Wrapping keeps the query whole: its own WHERE, GROUP BY, ORDER BY and
    // LIMIT stay inside, and the condition filters its rows, with its
    // columns, before any aggregate that a caller builds around the result.
    strSql = QStringLiteral("SELECT * FROM (") + strSql + QStringLiteral(") WHERE ") + strCondition;
    return true;
}

// The construction steps place nothing in this system; they keep their
// places so that the rewriting operations read as designed.
bool CVXDb::ConstructSql_InsertFROM(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int)
{
    return true;
}

bool CVXDb::ConstructSql_InsertSELECT(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int)
{
    return true;
}

bool CVXDb::ConstructSql_InsertWHERE(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int)
{
    return true;
}

bool CVXDb::ConstructSql_InsertSORT(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int, bool,
                                    bool)
{
    return true;
}

bool CVXDb::ConstructSql_InsertGROUP(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int, bool,
                                     bool)
{
    return true;
}

bool CVXDb::ConstructSql_SORT(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int)
{
    return true;
}

bool CVXDb::ConstructSql_GROUP(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int)
{
    return true;
}

bool CVXDb::ConstructSql_SELECT(QString&, const QString&, CObjectArray<SQLKEYWORDS*>&, unsigned int)
{
    return true;
}

bool CVXDb::ConstructSql(QString&)
{
    return true;
}

QString CVXDb::ConstructSql_Tools_DeleteDuplicatedItem(const QString&, const QString&)
{
    return QString();
}

// Maps between the two names of a SELECT-list column. Mode 0 takes a result name and looks for the
// name behind it; any other mode takes the name behind a column and gives its alias. Names are
// compared exactly, including case. On failure lIndex is -1, and strOriginal is empty if the query
// or the name was empty, otherwise the name itself.
bool CVXDb::GetOriginalFieldName(short nMode, const QString& strName, QString& strOriginal, long& lIndex)
{
    if (Sql.isEmpty() || strName.isEmpty()) {
        strOriginal = QString("");
        lIndex = -1;
        return false;
    }
    long lFieldIndex = -1;
    if (nMode == 0) {
        long lType = 0;
        // This lookup has a side effect: a column that the filter had left unread is read from now
        // on.
        GetFieldIndex(strName, lFieldIndex, lType);
    }

    // A separate Select text is completed to "SELECT ... FROM " so that the same clause search
    // works for both sources.
    const QString strText =
        Select.isEmpty() ? Sql : QStringLiteral("SELECT ") + Select + QStringLiteral(" FROM ");
    CObjectArray<SQLKEYWORDS*> clauses;
    SQL_DistillKeys(strText, ClauseKeys(), clauses);
    const auto& clauseItems = clauses.m_Items;
    // The size test protects at(1), since the end marker may be the only record. A subquery in the
    // column list does not disturb the check: its FROM lies inside parentheses, so the second
    // record is still the outer FROM.
    if (clauseItems.size() < 2
        || clauseItems.at(0)->Keyword.compare(QLatin1String("select"), Qt::CaseInsensitive) != 0
        || clauseItems.at(1)->Keyword.compare(QLatin1String("from"), Qt::CaseInsensitive) != 0) {
        strOriginal = strName;
        lIndex = -1;
        return false;
    }
    // 6 is the length of "select". In "SELECT Name, Qty AS q FROM t" the keywords are at 0 and 22,
    // so the list is the 16 characters from 6 on: " Name, Qty AS q ".
    const int nListStart = clauseItems.at(0)->Position + 6;
    const QString strList = strText.mid(nListStart, clauseItems.at(1)->Position - nListStart);

    CObjectArray<SQLKEYWORDS*> commas;
    // The end marker closes the last column, so a list without commas still gives one pass. In the
    // list " Name, Qty AS q " the records lie at 5 and 16, which gives " Name" and " Qty AS q ".
    SQL_DistillKeys(strList, {QStringLiteral(",")}, commas);
    int nColumnStart = 0;
    for (int i = 0; i < commas.m_Items.size(); ++i) {
        const int nColumnEnd = commas.m_Items.at(i)->Position;
        const QString strColumn = strList.mid(nColumnStart, nColumnEnd - nColumnStart);
        nColumnStart = nColumnEnd + 1;
        // The field's position in the result is taken as its position in the SELECT list, so the
        // other columns are passed over.
        if (nMode == 0 && lFieldIndex >= 0 && i != lFieldIndex)
            continue;

        CObjectArray<SQLKEYWORDS*> aliases;
        SQL_DistillKeys(strColumn, {QStringLiteral("as")}, aliases);
        QString strExpression = strColumn;
        QString strAlias = strColumn;
        // The first record is the end marker, with an empty keyword, when the column has no AS.
        // The AS within CAST(x AS INT) AS y is inside parentheses, so the one before y is found.
        const SQLKEYWORDS* pAs = aliases.m_Items.at(0);
        if (!pAs->Keyword.isEmpty()) {
            strExpression = strColumn.left(pAs->Position);
            strAlias = strColumn.mid(pAs->Position + pAs->Keyword.size());
        }
        strExpression = strExpression.trimmed();
        strAlias = strAlias.trimmed();
        const QString strNameForm = NameForm(strExpression);

        if (nMode != 0) {
            if (strName == strNameForm) {
                strOriginal = strAlias;
                lIndex = i;
                return true;
            }
        } else if (lFieldIndex == -1) {
            if (strName == strAlias) {
                strOriginal = strNameForm;
                lIndex = i;
                return true;
            }
        } else {
            // The name is a field of the result and this is its column.
            if (!strOriginal.isEmpty())
                strOriginal = strNameForm;
            return true;
        }
    }
    strOriginal = strName;
    lIndex = -1;
    return false;
}

// strName and strValue are written only on success, so test the result before using them.
bool CVXDb::SplitParameter(const QString& strEntry, QString& strName, QString& strValue)
{
    const QString strSeparator = QStringLiteral("=");
    QVector<QString> pieces;
    unsigned int nCount = 0;
    FillTableInfo(pieces, strEntry, static_cast<unsigned int>(GetTableDimension(strEntry, strSeparator)),
                  nCount, strSeparator);
    if (pieces.size() < 2)
        return false;
    strName = pieces.at(0);
    strValue = pieces.at(1);
    return true;
}

// Replaces each {name} in Sql by the value of the first entry with exactly that name. With "no=7",
// "WHERE id = {no}" becomes "WHERE id = 7". The result tells whether any marker was replaced.
bool CVXDb::ConstructSql_ParseSQLParas(QVector<QString>& params)
{
    if (Sql.isEmpty())
        return false;
    bool bReplaced = false;
    bool bInMarker = false;
    QString strOutput;
    QString strMarker;
    // The output is built apart from Sql, so the text is not changed while it is being walked, and
    // an inserted value is not searched for markers even if it contains braces.
    for (const QChar c : qAsConst(Sql)) {
        if (c == QLatin1Char('{')) {
            bInMarker = true;
            continue;
        }
        if (!bInMarker) {
            if (c != QLatin1Char('}'))
                strOutput.append(c);
            continue;
        }
        if (c != QLatin1Char('}')) {
            strMarker.append(c);
            continue;
        }
        for (const QString& strEntry : qAsConst(params)) {
            QString strName;
            QString strValue;
            if (SplitParameter(strEntry, strName, strValue) && strName == strMarker) {
                // A value is data, never SQL: bare only when strictly a number.
                strOutput += SqlLiteralFromText(strValue);
                bReplaced = true;
                break;
            }
        }
        strMarker.clear();
        bInMarker = false;
    }
    // Without a single replacement Sql keeps its text, braces included.
    if (bReplaced)
        Sql = strOutput;
    return bReplaced;
}

// Forms one "name = literal" condition per entry and hands it to the WHERE step; entries without
// "=" are skipped.
void CVXDb::ConstructSql_AddSQLParas(QVector<QString>& params)
{
    for (const QString& strEntry : qAsConst(params)) {
        QString strName;
        QString strValue;
        if (!SplitParameter(strEntry, strName, strValue))
            continue;
        const QString strCondition = strName + QStringLiteral(" = ") + SqlLiteralFromText(strValue);
        CObjectArray<SQLKEYWORDS*> records;
        // Scanned anew for each entry, because recorded positions hold only for the exact text
        // they were taken from.
        SQL_DistillKeys(Sql, ClauseKeys(), records);
        ConstructSql_InsertWHERE(Sql, strCondition, records, 0);
    }
}
