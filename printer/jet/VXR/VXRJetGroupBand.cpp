// Group headers and footers: per record, the footers of the groups that end
// (evaluated on the previous record) and the headers of the groups that
// begin; repeated headers at the top of a new page; the parser's group state.

#include "jet/VXR/VXRJet.h"

#include "QVariantUtils.h"
#include "db/CVXDb.h"
#include "jet/VXR/VXRJetGroup.h"
#include "jet/VXR/VXRJetInfo.h"
#include "jet/VXR/VXRJetSql.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "model/pages/VXPages.h"

#include <QtDebug>

namespace {

const char* const kAddGroupFailed = "JET_ERR_UNEXPECTED in JET_Making_CheckGroup_AddGroup";

// The record's value of a group column, or null when the column or the
// field is missing.
const CVXField* GroupField(const JETGroupLayout* pGroup, CVXFields* pFields)
{
    if (!pFields || pGroup->m_lFieldIndex < 0 || pGroup->m_lFieldIndex >= pFields->m_Items.size())
        return nullptr;
    return pFields->m_Items.at(static_cast<int>(pGroup->m_lFieldIndex));
}

}  // namespace

short CVXRJet::FillInfo_Groups(CVXRJetInfo* pJetInfo, long& lPage)
{
    const QString strContext = QStringLiteral("JET_ERR_UNEXPECTED in FillInfo_Groups");
    try {
        VXRJetGroup::FillGroupLayouts(pJetInfo, [&](JETSectionLayout& layout, CVXRSection* pSection) {
            FillInfo_Section(pJetInfo, lPage, &layout, pSection, true);
        });
        QString strError;
        if (!VXRJetGroup::CreateGroupIndexes(pJetInfo, strError))
            qDebug().noquote() << "\r\nFillInfo_Groups: no index on the group columns:" << strError;
        return 0;
    } catch (...) {
        ErrReport(pJetInfo, lPage, strContext);
        qCritical().noquote() << strContext;
        return 9;
    }
}

BatchField* CVXRJet::CollectGroupRequests(CVXRJetInfo* pJetInfo, int nLevel)
{
    JETGroupLayout* pGroup = pJetInfo->m_Groups.m_Items.value(nLevel);
    if (!pGroup)
        return nullptr;
    BatchField* pList = nullptr;
    if (pGroup->m_Header.m_pTemplateObjects)
        AppendToBatchFields(&pList, pGroup->m_Header.m_pTemplateObjects);
    if (pGroup->m_Footer.m_pTemplateObjects)
        AppendToBatchFields(&pList, pGroup->m_Footer.m_pTemplateObjects);
    return pList;
}

bool CVXRJet::BatchSQL_Making_Group(CVXRJetInfo* pJetInfo, int nLevel)
{
    return VXRJetGroup::BatchSQL_Making_Group(pJetInfo, nLevel,
                                              [&](int n) { return CollectGroupRequests(pJetInfo, n); });
}

void CVXRJet::JET_Making_CheckGroupHeader_UseGroupBatchSQL(CVXRJetInfo* pJetInfo, long nLevel)
{
    VXRJetGroup::JET_Making_CheckGroupHeader_UseGroupBatchSQL(
        pJetInfo, nLevel, [&](int n) { return CollectGroupRequests(pJetInfo, n); });
}

short CVXRJet::JET_Making_CheckGroup(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, long& lColumnOffset,
                                     bool& bBandPlaced, bool bEndOfData)
{
    bBandPlaced = false;
    if (pJetInfo->m_Groups.m_Items.isEmpty())
        return 0;
    // Statuses are not passed on: a failed page close shows again at the
    // detail loop's next page close.
    if (pJetInfo->m_bFirstRecord)
        pJetInfo->m_bFirstRecord = false;   // no group is open before the first record
    else
        JET_Making_CheckGroupFooter(pJetInfo, lPage, lDetailTop, lColumnOffset, bBandPlaced, bEndOfData);
    if (!bEndOfData)
        JET_Making_CheckGroupHeader(pJetInfo, lPage, lDetailTop, lColumnOffset, bBandPlaced, false, -1);
    return 0;
}

short CVXRJet::JET_Making_CheckGroupFooter(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop,
                                           long& lColumnOffset, bool& bBandPlaced, bool bEndOfData)
{
    CVXRScriptParser* pParser = pJetInfo->m_pScriptParser;
    CVXFields* pFields = nullptr;
    if (pJetInfo->m_pDb)
        pJetInfo->m_pDb->GetFields(&pFields);
    const auto& groups = pJetInfo->m_Groups.m_Items;
    const int nLevels = groups.size();

    // The outermost closing level closes every level inside it too. A level
    // without a footer still counts: when it ends, the groups inside it end
    // with it even where their own value goes on (East/A, then West/A).
    int nFirstClosing = nLevels;
    for (int i = 0; i < nLevels; ++i) {
        const JETGroupLayout* pGroup = groups.at(i);
        if (!pGroup)
            continue;
        bool bCloses = bEndOfData;
        if (!bCloses) {
            const CVXField* pField = GroupField(pGroup, pFields);
            bCloses = pField && QVariant2String(pGroup->m_vValue) != QVariant2String(pField->Value);
        }
        if (bCloses) {
            nFirstClosing = i;
            break;
        }
    }

    short nStatus = 0;
    for (int k = nLevels - 1; k >= nFirstClosing && nStatus == 0; --k) {
        JETGroupLayout* pGroup = groups.at(k);
        if (!pGroup)
            continue;
        // The footer sees the previous record: the last one of its group.
        if (pJetInfo->m_pDb)
            pJetInfo->m_pDb->Begin_PrevValues();
        if (pParser) {
            pParser->updateFieldValue(pFields);
            VXRJetGroup::ConstructSQLWhere_New(pJetInfo, k, pFields, pParser->m_strGroupWhere);
            if (pGroup->m_bBatchRowValid && pGroup->m_pBatchDb && pGroup->m_pBatchDb->IsEOF())
                pGroup->m_bBatchRowValid = false;
            pParser->m_pBatchDb = pGroup->m_bBatchRowValid ? pGroup->m_pBatchDb : nullptr;
            pParser->m_bBatchRowValid = pGroup->m_bBatchRowValid;
        }
        if (pGroup->m_Footer.GetEnabled()) {
            const long lHeight = pGroup->m_Footer.GetHeight();
            if (lDetailTop + lHeight > pJetInfo->m_lDetailBottom && (!bEndOfData || lHeight != 0)) {
                const QString strWhere = pParser ? pParser->m_strGroupWhere : QString();
                nStatus = JET_Making_NewPage(pJetInfo, 0, lPage, lDetailTop, lColumnOffset);
                if (pParser)
                    pParser->m_strGroupWhere = strWhere;
            }
            if (nStatus == 0) {
                pGroup->m_bFooterDone = true;
                JET_Making_CheckGroup_AddGroup(pJetInfo, lPage, k, &pGroup->m_Footer, lDetailTop, lColumnOffset,
                                               bEndOfData, false);
                bBandPlaced = true;
            }
        }
        if (pJetInfo->m_pDb)
            pJetInfo->m_pDb->End_PrevValues();
        if (pParser)
            pParser->updateFieldValue(pFields);
    }

    if (bEndOfData && pParser) {
        // Every group is closed: aggregates from here on (the report footer)
        // cover all records, not the last group.
        pParser->m_strGroupWhere.clear();
        pParser->m_pBatchDb = nullptr;
        pParser->m_bBatchRowValid = false;
    }
    return nStatus;
}

short CVXRJet::JET_Making_CheckGroupHeader(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop,
                                           long& lColumnOffset, bool& bBandPlaced, bool bNoBreak, long nLevel)
{
    CVXRScriptParser* pParser = pJetInfo->m_pScriptParser;
    CVXFields* pFields = nullptr;
    if (pJetInfo->m_pDb)
        pJetInfo->m_pDb->GetFields(&pFields);
    const auto& groups = pJetInfo->m_Groups.m_Items;
    const bool bRepeatMode = nLevel >= 0;

    for (int i = 0; i < groups.size(); ++i) {
        JETGroupLayout* pGroup = groups.at(i);
        if (!pGroup)
            continue;
        bool bBegins = false;
        if (bRepeatMode) {
            // Only the open group asked for is placed again; its value and
            // the groups' state stay as the records left them.
            if (i != nLevel || !pGroup->m_bRepeat)
                continue;
            bBegins = true;
        } else if (pGroup->m_lFieldIndex < 0) {
            bBegins = pGroup->m_lGroupSequence == 0;
        } else if (const CVXField* pField = GroupField(pGroup, pFields)) {
            // A cleared value (first record, or an outer group changed)
            // begins a group even when the record's value reads as empty.
            bBegins = !pGroup->m_vValue.isValid()
                      || QVariant2String(pGroup->m_vValue) != QVariant2String(pField->Value);
        }
        if (!bBegins)
            continue;

        if (!bRepeatMode) {
            const CVXField* pField = GroupField(pGroup, pFields);
            pGroup->m_vValue = pField ? pField->Value : QVariant();
            if (pField && !pGroup->m_vValue.isValid())
                pGroup->m_vValue = QString();   // a value that reads as empty, not "no group yet"
            if (pGroup->m_lGroupSequence == 0 && pParser) {
                int nCount = 0;   // a group without an expression has nothing to count
                if (!pGroup->m_strGroupBy.isEmpty())
                    VXRJetGroup::JET_GetGroupCount(pJetInfo, pFields, pGroup->m_strGroupBy, i,
                                                   pJetInfo->m_pDb ? pJetInfo->m_pDb->getSql() : QString(), nCount);
                pParser->setGroupCount(nCount);
                pParser->setGroupFieldName(pGroup->m_strGroupByField);
            }
            ++pGroup->m_lGroupSequence;
            pJetInfo->m_lGroupRecordSequence = 1;
            if (pParser) {
                pParser->setGroupSequence(static_cast<int>(pGroup->m_lGroupSequence));
                pParser->setGroupRecordSequence(1);
            }
            for (int j = i + 1; j < groups.size(); ++j) {
                if (groups.at(j)) {
                    groups.at(j)->m_lGroupSequence = 0;
                    groups.at(j)->m_vValue.clear();
                }
            }
            for (int j = i; j < groups.size(); ++j) {
                if (groups.at(j)) {
                    groups.at(j)->m_Header.CopyObjects();
                    groups.at(j)->m_Footer.CopyObjects();
                }
            }
            if (pParser)
                VXRJetGroup::ConstructSQLWhere_New(pJetInfo, i, pFields, pParser->m_strGroupWhere);
            JET_Making_CheckGroupHeader_UseGroupBatchSQL(pJetInfo, i);
        }

        if (!pGroup->m_Header.GetEnabled())
            continue;
        if (!bRepeatMode && lDetailTop + pGroup->m_Header.GetHeight() > pJetInfo->m_lDetailBottom) {
            const QString strWhere = pParser ? pParser->m_strGroupWhere : QString();
            const short nStatus = JET_Making_NewPage(pJetInfo, 0, lPage, lDetailTop, lColumnOffset);
            if (pParser)
                pParser->m_strGroupWhere = strWhere;
            if (nStatus != 0)
                return nStatus;
        }
        JET_Making_CheckGroup_AddGroup(pJetInfo, lPage, i, &pGroup->m_Header, lDetailTop, lColumnOffset, bNoBreak,
                                       false);
        pGroup->m_bFooterDone = false;
        bBandPlaced = true;
        if (bRepeatMode)
            return 0;
    }
    return 0;
}

void CVXRJet::JET_Making_CheckGroup_AddGroup(CVXRJetInfo* pJetInfo, long& lPage, long nLevel,
                                             JETSectionLayout* pLayout, long& lDetailTop, long& lColumnOffset,
                                             bool bNoBreak, bool bEventFlag)
{
    CVXRScriptParser* pParser = pJetInfo->m_pScriptParser;
    if (!pParser || !pLayout)
        return;   // a run always has both; nothing can be evaluated without them
    try {
        JETPageLayout* pPageLayout = pJetInfo->m_pPageLayout;
        if (!bNoBreak && pLayout->NeedBreakPageBeforeSection())
            JET_Making_NewPage(pJetInfo, 0, lPage, lDetailTop, lColumnOffset);   // status shows at the next close
        pParser->setGroupSequence(static_cast<int>(pJetInfo->m_Groups.m_Items.at(nLevel)->m_lGroupSequence));
        if (pJetInfo->m_nColumnsDirection == 1 && pLayout->GetHeight() > 0) {
            // A group band in an across-columns report ends the row of records above it.
            pJetInfo->m_nCurrentColumn = 1;
            lDetailTop += pPageLayout->m_Detail.GetHeight();
            lColumnOffset = 0;
        }
        pLayout->CalculateAll(pParser, false, pParser->m_strCalcMessage, pJetInfo->m_pCrossField);
        pLayout->EventExecute(pParser, pJetInfo->m_pCache, bEventFlag);

        const int nSlices = pLayout->GetPageBreakCount();
        for (int s = 0; s < nSlices; ++s) {
            const long lBodyTop = pPageLayout->m_ReportHeader.GetHeight() + pPageLayout->m_PageHeader.GetHeight();
            const long lSliceTop = pLayout->GetPageBreakTop(s);
            const long lSliceBottom = s + 1 < nSlices ? pLayout->GetPageBreakTop(s + 1) : 0;
            pLayout->TransIntoContent(pPageLayout->m_Objects, lDetailTop + lBodyTop, 0, nullptr, true, lSliceTop,
                                      lSliceBottom);
            auto* pAdjust = new VXPAdjust;
            pAdjust->setY(static_cast<int>(lDetailTop + lBodyTop));
            pAdjust->setX(static_cast<int>(lColumnOffset));
            pJetInfo->m_PendingObjects.m_Items.append(pAdjust);
            appendObjects(pLayout->m_Content, pJetInfo->m_PendingObjects);
            if (s + 1 < nSlices) {
                JET_Making_NewPage(pJetInfo, 0, lPage, lDetailTop, lColumnOffset);
                // The next slice starts at the top of the new page's body.
                lDetailTop = -lSliceBottom;
            }
        }
        lDetailTop += pLayout->GetHeight();
        if (!bNoBreak && pLayout->NeedBreakPageAfterSection())
            JET_Making_NewPage(pJetInfo, 0, lPage, lDetailTop, lColumnOffset);
    } catch (...) {
        ErrReport(pJetInfo, lPage, QLatin1String(kAddGroupFailed));
    }
}

short CVXRJet::JET_Making_CheckGroup_Repeat(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop,
                                            long& lColumnOffset, bool bNoBreak)
{
    if (lPage > 1 && !pJetInfo->m_Groups.m_Items.isEmpty())
        JET_Making_CheckGroupHeader_Repeat(pJetInfo, lPage, lDetailTop, lColumnOffset, bNoBreak);
    return 0;
}

void CVXRJet::JET_Making_CheckGroupHeader_Repeat(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop,
                                                 long& lColumnOffset, bool)
{
    const auto& groups = pJetInfo->m_Groups.m_Items;
    for (int k = 0; k < groups.size(); ++k) {
        const JETGroupLayout* pGroup = groups.at(k);
        if (!pGroup || !pGroup->m_Header.GetEnabled() || !pGroup->m_bRepeat || pGroup->m_bFooterDone)
            continue;
        bool bPlaced = false;
        // It opens the page already: its own page-break settings do not apply.
        JET_Making_CheckGroupHeader(pJetInfo, lPage, lDetailTop, lColumnOffset, bPlaced, true, k);
    }
}
