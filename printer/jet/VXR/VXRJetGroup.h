#pragma once
// Group queries of a report run: the group layouts made from the template's
// groups, the batch query that computes every aggregate of a group level's
// header and footer in one statement (one row per group, in group order), the
// conditions that restrict aggregates to the open groups, and group counts.
//
// The engine's group steps call these with the run state; they read and write
// its group layouts and the script parser's group fields.

#include <QString>

#include <functional>

struct BatchField;
class CVXDb;
class CVXFields;
class CVXRJetInfo;
class CVXRSection;
class JETSectionLayout;

namespace VXRJetGroup {

// Binds a band layout to a template section (header or footer of a group).
using SectionFiller = std::function<void(JETSectionLayout& layout, CVXRSection* pSection)>;
// Collects the aggregate requests of a group's header and footer objects; the
// caller of BatchSQL_Making_Group frees the list.
using RequestCollector = std::function<BatchField*(int nLevel)>;

// Appends one group layout per template group and fills the enabled ones;
// also forgets the parser's batch row and remembered aggregate results, since
// a new layout phase begins. May throw; the caller makes the error page.
void FillGroupLayouts(CVXRJetInfo* pJetInfo, const SectionFiller& fillSection);

// One index over the group columns of t_vogPrint (outermost first), so that
// the sorted report query, the group conditions and the group counts need not
// scan the whole table; vog_id and the other columns follow them, so that it
// holds whole rows. Group expressions that are not plain column names are
// left out. False (with the reason) when the statement fails; the layout
// goes on without the index.
bool CreateGroupIndexes(CVXRJetInfo* pJetInfo, QString& strError);

// The group columns and the ORDER BY list of levels 0 to nLevel.
void GroupSQL_CreateGroupSelectFields(CVXRJetInfo* pJetInfo, int nLevel, QString& strFields);
void GroupSQL_CreateOrderByClause(CVXRJetInfo* pJetInfo, int nLevel, QString& strOrder);

// The aggregate column list of a request list: the nested form (lMode 0) as
// written, the plain form (lMode 4) with the source expressions of pDb's query.
void GroupSQL_CreateAggregates_NestSQL(BatchField* pFields, CVXDb* pDb, long long lMode, QString& strItems);
void GroupSQL_CreateAggregates_NotNestSQL(BatchField* pFields, CVXDb* pDb, long long lMode, QString& strItems);

// True when strName is applied as a function (followed by a closed bracket)
// at its first occurrence in the expression, letter case ignored.
bool HasAggregateOperator(const QString& strExpression, const QString& strName);

// Writes the batch query of level nLevel into pTarget. False for an empty list.
bool ConstructSQL_New(CVXRJetInfo* pJetInfo, CVXDb* pTarget, BatchField* pFields, int nLevel);

// Builds and opens the batch query of a group level with the requests of its
// header and footer; on success the layout's and the parser's batch fields
// point at its first row. False when there is nothing to batch or it fails
// (the aggregates then run their own queries).
bool BatchSQL_Making_Group(CVXRJetInfo* pJetInfo, int nLevel, const RequestCollector& collect);

// The first group of a level tries the batch query; every later group steps
// to the next batch row. A row that does not hold the group now open (groups
// that are not sorted can begin again later) ends the use of the batch for
// the level: the aggregates then ask the table.
void JET_Making_CheckGroupHeader_UseGroupBatchSQL(CVXRJetInfo* pJetInfo, long nLevel,
                                                  const RequestCollector& collect);

// The condition of levels 0 to nLevel on their open group values; group
// values enter as quoted literals (or plain numbers in number columns).
void GroupSQL_CreateWhereClause(CVXRJetInfo* pJetInfo, int nLevel, QString& strWhere);
long ConstructSQLWhere_New(CVXRJetInfo* pJetInfo, long nLevel, CVXFields* pFields, QString& strWhere);

// Number of distinct values of strExpression within the open parent group
// (levels 0 to nLevel-1); 0 when it cannot be counted.
long JET_GetGroupCount(CVXRJetInfo* pJetInfo, CVXFields* pFields, const QString& strExpression, int nLevel,
                       const QString& strSql, int& nCount);

}  // namespace VXRJetGroup
