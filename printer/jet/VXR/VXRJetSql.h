#pragma once
// Text tools of the report query: splitting a SELECT statement into its
// clauses, replacing {name} parameters and finding aggregate calls in the
// expressions of template objects.

#include <QString>

#include <functional>

struct BatchField;
class CVXDb;
class CVXObjects;
class CVXRJetInfo;

// Splits strSql into its clauses; each keeps its keyword (FROM, WHERE,
// GROUP BY, ORDER BY) except the select list. The outputs are filled only
// where found (the caller clears them). False when the statement does not
// have the expected shape; what was found before stays.
bool ParseSQL(const QString& strSql, bool bStripKeyword, QString& strSelect, QString& strFrom, QString& strWhere,
              QString& strGroup, QString& strOrder);

// Looks up one query parameter by name: true with its value as text.
using SqlParameterLookup = std::function<bool(const QString& strName, QString& strValue)>;

// Replaces every {name} of strSource by the parameter's value as an SQL
// string literal (single quotes doubled), or by nothing when there is no such
// parameter. Stray braces and an unclosed parameter at the end are dropped.
QString ReplaceSqlParameters(const QString& strSource, const SqlParameterLookup& lookup);

// Appends to the list at *ppHead one request per distinct (name, argument)
// call of strFunction in strText. Stops at a call whose bracket is missing.
void BatchSQL_Making_Lookfor(const QString& strText, const QString& strFunction, BatchField** ppHead);
// The requests of every calculated object of the list: object by object,
// and within an object COUNT, SUM, AVG, MAX, MIN in this order.
void AppendToBatchFields(BatchField** ppHead, CVXObjects* pObjects);
// Frees every request of a list.
void FreeBatchFields(BatchField* pHead);

// Opens a query whose SQL the template shaped (group keys, aggregates) under
// the time limit of the run's script parser, so that SQL that never ends
// fails like a script that never ends (VXRJetInterrupt.cpp).
bool OpenTimed(CVXRJetInfo* pJetInfo, CVXDb* pDb, QString& strError, bool bCounted = false);
