// Record limits of the detail band: the per-page maximum, the per-page and
// per-report minimum, and the blank rows that fill up to a minimum.

#include "jet/VXR/VXRJet.h"

#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/VXReport/VXRReport/CVXRReport.h"
#include "model/pages/VXPCol.h"
#include "model/pages/VXPObject.h"

namespace {
// Pages of the report's blank rows (MinRecords) at most.
const long kMaxBlankPages = 100;
}

short CVXRJet::JET_Process_PageMaxRecords(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop,
                                          long& lColumnOffset)
{
    const long lMax = pJetInfo->m_pReport->getPageMaxRecords();
    // Report columns fill by height, so the maximum applies to one column only.
    if (lMax > 0 && pJetInfo->m_nColumns == 1 && pJetInfo->m_lPageRecords > lMax)
        return JET_Making_NewPage(pJetInfo, 0, lPage, lDetailTop, lColumnOffset);
    return 0;
}

short CVXRJet::JET_Process_PageMinRecords(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop,
                                          long& lColumnOffset, bool bFinal)
{
    const long lMin = pJetInfo->m_pReport->getPageMinRecords();
    const long lRecords = pJetInfo->m_lPageRecords;
    if (bFinal) {
        MakeArtificialRows(pJetInfo, lPage, lDetailTop, lColumnOffset, lRecords + 1, lMin, false);
    } else if (lMin >= lRecords) {
        // lRecords counts the record that moves on to the next page.
        MakeArtificialRows(pJetInfo, lPage, lDetailTop, lColumnOffset, lRecords, lMin, false);
    }
    return 0;
}

void CVXRJet::MakeArtificialRows(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, long& lColumnOffset,
                                 long lFirstRow, long lLastRow, bool bCheckPage)
{
    const JETSectionLayout& detail = pJetInfo->m_pPageLayout->m_Detail;
    const CVXObjects* pObjects = detail.m_pTemplateObjects;
    // A minimum comes from the template, up to 2^31 rows: on one page no more
    // rows than the page holds are made, over pages no more than kMaxBlankPages.
    const long lHeight = detail.GetHeight();
    const long lPageRows = lHeight > 0 ? pJetInfo->m_lDetailBottom / lHeight + 1 : 1;
    const long lMaxRows = bCheckPage ? lPageRows * kMaxBlankPages : lPageRows;
    long lMade = 0;
    for (long lRow = lFirstRow; lRow <= lLastRow && lMade < lMaxRows && !IsCancelled(); ++lRow, ++lMade) {
        if (bCheckPage && lDetailTop + detail.GetHeight() >= pJetInfo->m_lDetailBottom)
            // A blank row has no status to give.
            JET_Making_NewPage_NoMove(pJetInfo, lPage, lDetailTop, lColumnOffset, false);
        CVXObject* pObject = pObjects && !pObjects->m_Items.isEmpty() ? pObjects->m_Items.at(0) : nullptr;
        if (pObject) {
            JET_Making_Detail_Field_ModifyRect(pJetInfo, pObject, lDetailTop, lColumnOffset, 0);
            auto* pColumn = pJetInfo->m_DetailCols.m_Items.isEmpty()
                                ? nullptr
                                : dynamic_cast<VXPCol*>(pJetInfo->m_DetailCols.m_Items.at(0));
            if (pColumn) {
                // Compared with itself, the cell carries only its row position.
                auto* pCell = new VXPObject;
                pColumn->getObjects()->m_Items.append(pCell);
                pObject->clone2VXPO(pCell, false, pObject);
            }
        }
        lDetailTop += detail.GetHeight();
    }
}
