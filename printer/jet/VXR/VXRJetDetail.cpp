// The detail band: its preparation, the per-page reset and the record loop
// that lays one row per record of the report query.

#include "jet/VXR/VXRJet.h"
#include "DayLog.h"

#include "db/CVXDb.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/VXReport/VXRReport/CVXRReport.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPCol.h"

#include <QtDebug>

#include <exception>

namespace {

// The cache is asked whether to stop for the first 99 records, then every 20th.
bool PollRecord(long n)
{
    return n <= 99 || n % 20 == 0;
}

// The record loop moves the detail's template objects to every row, marks
// them with Top -1 and may leave the section with a row's height; this puts
// the template back when the loop ends, however it ends, so that a remake
// starts from the template again.
class TemplateRectRestorer
{
public:
    explicit TemplateRectRestorer(CVXRJetInfo* pJetInfo) : m_pJetInfo(pJetInfo) {}
    ~TemplateRectRestorer()
    {
        // A sliced band's height was set to the last row's height.
        m_pJetInfo->m_pPageLayout->m_Detail.ResetMainProperties();
        const CVXObjects* pObjects = m_pJetInfo->m_pPageLayout->m_Detail.m_pTemplateObjects;
        if (!pObjects)
            return;
        const QVector<JETBlock*>& blocks = m_pJetInfo->m_Blocks.m_Items;
        for (int i = 0; i < pObjects->m_Items.size() && i < blocks.size(); ++i) {
            CVXObject* pObject = pObjects->m_Items.at(i);
            const JETBlock* pBlock = blocks.at(i);
            if (pObject && pBlock)
                pObject->SetRectLogic(pBlock->m_lLeft, pBlock->m_lTop, pBlock->m_lRight, pBlock->m_lBottom);
        }
    }
    TemplateRectRestorer(const TemplateRectRestorer&) = delete;
    TemplateRectRestorer& operator=(const TemplateRectRestorer&) = delete;

private:
    CVXRJetInfo* m_pJetInfo;
};

}  // namespace

short CVXRJet::JET_Detail(CVXRJetInfo* pJetInfo, long& lPage)
{
    JETSectionLayout& detail = pJetInfo->m_pPageLayout->m_Detail;
    const CVXObjects* pObjects = detail.m_pTemplateObjects;
    if (!detail.GetEnabled() || !pObjects || pObjects->m_Items.isEmpty())
        return 0;
    JET_Detail_NewPage(pJetInfo);
    try {
        for (int i = 0; i < pObjects->m_Items.size(); ++i)
            pJetInfo->m_Blocks.m_Items.append(new JETBlock);
    } catch (...) {
        const QString strText = QStringLiteral("JET_ERR_UNEXPECTED in JET_Detail");
        ErrReport(pJetInfo, lPage, strText);
        qCritical().noquote() << strText;
        return 9;
    }
    // Each record's position is computed from these template rectangles.
    for (int i = 0; i < pObjects->m_Items.size() && i < pJetInfo->m_Blocks.m_Items.size(); ++i) {
        const CVXObject* pObject = pObjects->m_Items.at(i);
        JETBlock* pBlock = pJetInfo->m_Blocks.m_Items.at(i);
        if (pObject && pBlock)
            pObject->GetRectLogic(pBlock->m_lLeft, pBlock->m_lTop, pBlock->m_lRight, pBlock->m_lBottom);
    }
    return 0;
}

void CVXRJet::JET_Detail_NewPage(CVXRJetInfo* pJetInfo)
{
    pJetInfo->m_PendingObjects.removeAll();
    pJetInfo->m_ExtraBks.removeAll();
    if (!pJetInfo->m_DetailCols.m_Items.isEmpty()) {
        for (VXPBase* pBase : pJetInfo->m_DetailCols.m_Items) {
            if (auto* pColumn = dynamic_cast<VXPCol*>(pBase))
                pColumn->getObjects()->removeAll();
        }
        return;
    }
    const CVXObjects* pObjects = pJetInfo->m_pPageLayout->m_Detail.m_pTemplateObjects;
    if (!pObjects)
        return;
    for (CVXObject* pObject : pObjects->m_Items) {
        auto* pColumn = new VXPCol;
        pJetInfo->m_DetailCols.m_Items.append(pColumn);
        if (pObject)
            pObject->clone2VXPCol(*pColumn, false, nullptr);
    }
}

void CVXRJet::JET_Making_Detail_Field_ModifyRect(CVXRJetInfo* pJetInfo, CVXObject* pObject, long lDetailTop,
                                                 long lColumnOffset, long lIndex)
{
    if (!pObject || lIndex < 0 || lIndex >= pJetInfo->m_Blocks.m_Items.size())
        return;
    const JETBlock* pBlock = pJetInfo->m_Blocks.m_Items.at(static_cast<int>(lIndex));
    if (!pBlock)
        return;
    pObject->SetRectLogic(static_cast<int>(pBlock->m_lLeft + lColumnOffset),
                          static_cast<int>(pBlock->m_lTop - lDetailTop),
                          static_cast<int>(pBlock->m_lRight + lColumnOffset),
                          static_cast<int>(pBlock->m_lBottom - lDetailTop));
}

short CVXRJet::JET_Making_Detail(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, VXPObjectList& pageList)
{
    try {
        JETPageLayout* pLayout = pJetInfo->m_pPageLayout;
        JETSectionLayout& detail = pLayout->m_Detail;
        CVXRScriptParser* pParser = pJetInfo->m_pScriptParser;
        const CVXRReport* pReport = pJetInfo->m_pReport;

        detail.SaveMainProperties();
        for (JETGroupLayout* pGroup : pJetInfo->m_Groups.m_Items) {
            if (pGroup) {
                pGroup->m_Header.SaveMainProperties();
                pGroup->m_Footer.SaveMainProperties();
            }
        }
        long lColumnOffset = 0;
        pJetInfo->m_lRecordSequence = 0;
        const TemplateRectRestorer restorer(pJetInfo);
        CVXDb* pDb = pJetInfo->m_pDb;
        if (!pDb)
            return JET_Making_Detail_NoDB(pJetInfo, lPage, lDetailTop, pageList);

        GetCrosstabInfo(pJetInfo, lPage);
        pJetInfo->m_lDetailBottom =
            static_cast<int>(pJetInfo->m_lPageHeight - pLayout->m_ReportHeader.GetHeight() -
                             pLayout->m_PageHeader.GetHeight() - pLayout->m_PageFooter.GetHeight());
        const long lMaxRecords = pReport->getMaxRecords();
        const long lMinRecords = pReport->getMinRecords();
        const long lMinDetailHeight = pReport->getMinDetailHeight();
        long lUsed = 0;
        long n = 0;
        bool bLast = false;
        // The loop ends at the query's row count as well as at its end: a
        // query that never opened never reports its end. A failure noted
        // before the detail can only be that query's.
        long lRecords = 0;
        if (!pJetInfo->HasFailure())
            pDb->GetCount(lRecords);

        // An empty query still gives one record, with the fields' empty values.
        while (!bLast) {
            ++n;
            ++pJetInfo->m_lPageRecords;
            detail.ResetMainProperties();
            pJetInfo->m_lRecordSequence = n;
            ++pJetInfo->m_lGroupRecordSequence;
            if (pParser) {
                pParser->setRecordSequence(static_cast<int>(n));
                pParser->setGroupRecordSequence(static_cast<int>(pJetInfo->m_lGroupRecordSequence));
            }
            if (PollRecord(n)) {
                const int nState = pJetInfo->m_pCache ? pJetInfo->m_pCache->getState(pJetInfo->m_strRunId) : 0;
                if (nState != 0)
                    return static_cast<short>(nState);
                if (IsCancelled())
                    return 8;
                qCDebug(lcDetail).noquote() << " lPriority " << (pJetInfo->m_pCache ? pJetInfo->m_pCache->getPriority() : 0);
            }
            if (n != 1) {
                // Record 1's values were handed over when the query opened.
                CVXFields* pFields = nullptr;
                pDb->GetFields(&pFields);
                if (pParser)
                    pParser->updateFieldValue(pFields);
            }

            bool bGroupPlaced = false;
            short nStatus = JET_Making_CheckGroup(pJetInfo, lPage, lDetailTop, lColumnOffset, bGroupPlaced, false);
            if (nStatus != 0)
                return nStatus;
            for (JETGroupLayout* pGroup : pJetInfo->m_Groups.m_Items) {
                if (pGroup) {
                    pGroup->m_Header.ResetMainProperties();
                    pGroup->m_Footer.ResetMainProperties();
                }
            }
            if (bGroupPlaced)
                JET_Making_Detail_WriteExtraBks(pJetInfo, lPage, lDetailTop, false);

            if (detail.GetEnabled()) {
                nStatus = JET_Process_PageMaxRecords(pJetInfo, lPage, lDetailTop, lColumnOffset);
                if (nStatus != 0)
                    return nStatus;
                if (lDetailTop + detail.GetHeight() >= pJetInfo->m_lDetailBottom) {
                    nStatus = JET_Making_NewPage(pJetInfo, 0, lPage, lDetailTop, lColumnOffset);
                    if (nStatus != 0)
                        return nStatus;
                    lUsed = 0;
                }
                if (pJetInfo->m_nColumnsDirection == 1)
                    lColumnOffset = (pJetInfo->m_nCurrentColumn - 1) * pJetInfo->m_lColumnWidth;
                long lRowHeight = 0;
                // The record's own status says nothing the loop acts on.
                JET_Making_Detail_PageBreaks(pJetInfo, lPage, lDetailTop, lColumnOffset, lRowHeight, bLast,
                                             pJetInfo->m_nCrossTab);
                if (pJetInfo->m_nColumnsDirection == 1) {
                    ++pJetInfo->m_nCurrentColumn;
                    if (pJetInfo->m_nCurrentColumn > pJetInfo->m_nColumns) {
                        lDetailTop += lRowHeight;
                        lUsed += lRowHeight;
                        pJetInfo->m_nCurrentColumn = 1;
                    }
                } else {
                    lDetailTop += lRowHeight;
                    lUsed += lRowHeight;
                }
            }

            if (lMaxRecords == n || n >= lRecords)
                bLast = true;
            if (!detail.GetEnabled()) {
                bLast = true;
            } else if (!bLast) {
                pDb->MoveNext();
                bLast = pDb->IsEOF();
                if (!bLast && detail.NeedBreakPageAfterSection())
                    JET_Making_NewPage_NoMove(pJetInfo, lPage, lDetailTop, lColumnOffset, false);   // status: next record tests
            }
        }

        // A row of columns left unfinished by the last record still takes its
        // height, so that what follows does not overlap it.
        if (pJetInfo->m_nColumnsDirection == 1 && pJetInfo->m_nCurrentColumn > 1 && detail.GetEnabled()) {
            lDetailTop += detail.GetHeight();
            lUsed += detail.GetHeight();
            pJetInfo->m_nCurrentColumn = 1;
            lColumnOffset = 0;
        }

        JET_Making_Detail_WriteExtraBks(pJetInfo, lPage, lDetailTop, true);
        if (lMinRecords > 0 && lMinRecords >= n)
            MakeArtificialRows(pJetInfo, lPage, lDetailTop, lColumnOffset, n + 1, lMinRecords, true);
        else
            JET_Process_PageMinRecords(pJetInfo, lPage, lDetailTop, lColumnOffset, true);

        pJetInfo->m_nCurrentColumn = pJetInfo->m_nColumns;
        bool bGroupPlaced = false;
        const short nStatus = JET_Making_CheckGroup(pJetInfo, lPage, lDetailTop, lColumnOffset, bGroupPlaced, true);
        if (nStatus != 0)
            return nStatus;
        if (bGroupPlaced)
            JET_Making_Detail_WriteExtraBks(pJetInfo, lPage, lDetailTop, true);

        // The last page is assembled without its footer; the report footer closes it.
        lDetailTop += pLayout->m_ReportHeader.GetHeight();
        JET_Making_NewPage_MakeContent(pJetInfo, 0, lPage, pageList, lDetailTop, true);
        pJetInfo->m_lPageRecords = 0;
        ClearBlock(pJetInfo, lPage);
        if (lUsed < lMinDetailHeight)
            lDetailTop += lMinDetailHeight - lUsed;
        return 0;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nJET_Making_Detail:" << e.what();
    } catch (...) {
    }
    const QString strText = QStringLiteral("JET_ERR_UNEXPECTED in JET_Making_Detail");
    ErrReport(pJetInfo, lPage, strText);
    qCritical().noquote() << strText;
    return 9;
}

short CVXRJet::JET_Making_Detail_NoDB(CVXRJetInfo*, long&, long&, VXPObjectList&)
{
    return 0;   // a report without a query lays out no detail at all
}

void CVXRJet::ClearBlock(CVXRJetInfo*, long&)
{
    // Deliberately empty: the last shown values of hidden duplicates carry
    // over a page break.
}

short CVXRJet::GetCrosstabInfo(CVXRJetInfo*, long&)
{
    return 0;   // cross tables produce nothing
}

short CVXRJet::JET_Making_Detail_PageBreaks_Cross(CVXRJetInfo*, long&, long&, long&, bool&, int)
{
    return 0;
}
