// One record of the detail band: its slices, its cells in the detail
// columns, growing texts that continue on the next page, records kept whole
// and hidden duplicates.

#include "jet/VXR/VXRJet.h"

#include "jet/VXR/script/VXRScriptParser.h"
#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/pages/VXPCol.h"
#include "model/pages/VXPObject.h"

#include <QtDebug>

#include <algorithm>
#include <vector>

namespace {

// Null for a missing list or an index outside it, so callers can pair lists of different lengths
// by index and test only the result.
CVXObject* At(const CVXObjects* pList, int i)
{
    return pList && i >= 0 && i < pList->m_Items.size() ? pList->m_Items.at(i) : nullptr;
}

// Block j holds object j's template rectangle and last shown value. Object, block, template and
// detail column are matched by this index alone, so the four lists must keep the same order.
JETBlock* BlockAt(CVXRJetInfo* pJetInfo, int i)
{
    return i >= 0 && i < pJetInfo->m_Blocks.m_Items.size() ? pJetInfo->m_Blocks.m_Items.at(i) : nullptr;
}

// The list holds base pointers, hence the cast; an entry of another type counts as no column, and
// its object then gets no cell.
VXPCol* ColumnAt(CVXRJetInfo* pJetInfo, int i)
{
    if (i < 0 || i >= pJetInfo->m_DetailCols.m_Items.size())
        return nullptr;
    return dynamic_cast<VXPCol*>(pJetInfo->m_DetailCols.m_Items.at(i));
}

}  // namespace

// Lays one record, slice by slice. On return lRowHeight is the height used on the current page
// only: the record loop adds it to lDetailTop, which this method moves on only when a page closes
// in between.
short CVXRJet::JET_Making_Detail_PageBreaks(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop,
                                            long& lColumnOffset, long& lRowHeight, bool& bLast, short nCross)
{
    if (nCross != 0)
        return JET_Making_Detail_PageBreaks_Cross(pJetInfo, lPage, lDetailTop, lColumnOffset, bLast, nCross);

    JETSectionLayout& detail = pJetInfo->m_pPageLayout->m_Detail;
    CVXRScriptParser* pParser = pJetInfo->m_pScriptParser;
    // Captures by reference, so each call uses the detail top of that moment. It has to run again
    // after anything that changes lDetailTop, or the objects keep the previous page's position.
    auto moveWorkingObjects = [&]() {
        const int nCount = detail.m_pObjects ? detail.m_pObjects->m_Items.size() : 0;
        for (int j = 0; j < nCount; ++j)
            JET_Making_Detail_Field_ModifyRect(pJetInfo, At(detail.m_pObjects, j), lDetailTop, lColumnOffset, j);
    };

    const int nSlices = detail.GetPageBreakCount();
    for (int i = 0; i < nSlices; ++i) {
        const long lSliceTop = detail.GetPageBreakTop(i);
        // Tops are negative downwards, and a slice ends where the next begins. 0 marks the last
        // slice, which has no lower limit.
        const long lSliceBottom = i + 1 < nSlices ? detail.GetPageBreakTop(i + 1) : 0;
        if (i == 0) {
            // The restore flag gives each working copy the moved template rectangle.
            QString strMessage;
            const int nCount = detail.m_pTemplateObjects ? detail.m_pTemplateObjects->m_Items.size() : 0;
            for (int j = 0; j < nCount; ++j) {
                CVXObject* pTemplate = At(detail.m_pTemplateObjects, j);
                if (!pTemplate)
                    continue;
                // The move comes before the copy because the working object takes over this
                // rectangle. It also replaces the Top -1 that the previous record left on the
                // template.
                JET_Making_Detail_Field_ModifyRect(pJetInfo, pTemplate, lDetailTop, lColumnOffset, j);
                detail.TransIntoContent_Inter(pParser, true, j, pParser ? pParser->m_strCalcMessage : strMessage,
                                              nullptr);
            }
            // Fired once per record, when its values are in place and before its page breaks and
            // heights are tested.
            JET_EventFire_Section(pJetInfo, &detail, lPage, detail.m_strOnFormat);
        } else {
            // Later slices keep the values filled in for the first one and only need new
            // positions, since the page has changed and the previous slice shifted its objects.
            moveWorkingObjects();
        }

        if (detail.NeedBreakPageBeforeSection()) {
            JET_Making_NewPage(pJetInfo, 0, lPage, lDetailTop, lColumnOffset);   // status: the loop tests later
            moveWorkingObjects();
        }
        JET_Making_Detail_WriteExtraBks(pJetInfo, lPage, lDetailTop, false);

        const short nStatus = JET_Making_Detail_PageBreaks_One(pJetInfo, lPage, lDetailTop, lColumnOffset,
                                                               lRowHeight, lSliceTop, lSliceBottom, nSlices > 1);
        if (nStatus != 0)
            return nStatus;
        if (nSlices > 1)
            detail.SetHeight(lRowHeight);   // the next record's property reset restores it
        if (i + 1 < nSlices) {
            const short nClose = JET_Making_NewPage_NoMove(pJetInfo, lPage, lDetailTop, lColumnOffset, true);
            if (nClose != 0)
                return nClose;
            // The finished slice's height belongs to the closed page; kept, it would push down
            // what follows on the new one.
            lRowHeight = 0;
        }
    }
    return 0;
}

// Places one slice, or the whole record when it is unsliced. The first pass writes the cells; each
// further pass closes the page and goes on with the texts that did not fit.
short CVXRJet::JET_Making_Detail_PageBreaks_One(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop,
                                                long& lColumnOffset, long& lRowHeight, long lSliceTop,
                                                long lSliceBottom, bool bSliced)
{
    JETSectionLayout& detail = pJetInfo->m_pPageLayout->m_Detail;
    const CVXObjects* pObjects = detail.m_pObjects;
    const int nCount = pObjects ? pObjects->m_Items.size() : 0;

    if (JET_DeferToNextPage(pJetInfo, lPage, lDetailTop, lColumnOffset)) {
        const short nStatus = JET_Making_NewPage(pJetInfo, 0, lPage, lDetailTop, lColumnOffset);
        if (nStatus != 0)
            return nStatus;
        // The rectangles were computed from the old page's detail top.
        for (int j = 0; j < nCount; ++j)
            JET_Making_Detail_Field_ModifyRect(pJetInfo, At(pObjects, j), lDetailTop, lColumnOffset, j);
    }

    // The band's height is the least a row takes on its first page; growing texts can only raise
    // it. Without objects the row still takes this height.
    lRowHeight = detail.GetHeight();
    if (lRowHeight <= 0 || nCount == 0)
        return 0;

    // Objects whose text goes on at the top of the next page. Only these take
    // part in a continuation pass: an object that had all its text placed is
    // not printed a second time.
    std::vector<bool> continues(static_cast<size_t>(nCount), false);
    bool bFirstPass = true;
    for (;;) {
        bool bAnother = false;
        for (int j = 0; j < nCount; ++j) {
            CVXObject* pObject = At(pObjects, j);
            if (!pObject)
                continue;
            if (bSliced) {
                int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
                pObject->GetRectLogic(nLeft, nTop, nRight, nBottom);
                // Adding lDetailTop undoes the move and gives the template top again. With slice
                // top 0 and bottom -300, an object at -299 belongs here and one at -300 to the
                // next slice.
                const long lTemplateTop = nTop + lDetailTop;
                if (lTemplateTop > lSliceTop || (lSliceBottom != 0 && lTemplateTop <= lSliceBottom))
                    continue;
                if (bFirstPass) {
                    // A slice from -300 to -500 is 200 high. Subtracting its top moves an object
                    // at -350 to -50, so that the slice starts at the detail top.
                    lRowHeight = lSliceBottom != 0 ? lSliceTop - lSliceBottom : lSliceTop - (nBottom + lDetailTop);
                    pObject->SetRectLogic(nLeft, static_cast<int>(nTop - lSliceTop), nRight,
                                          static_cast<int>(nBottom - lSliceTop));
                }
            }
            if (!bFirstPass && (!pObject->getHeightGrow() || !continues[static_cast<size_t>(j)]))
                continue;

            // The cell is written in comparing mode against its template object:
            // with Top -1 it always carries its own Top (and Left with columns).
            CVXObject* pTemplate = At(detail.m_pTemplateObjects, j);
            if (pTemplate) {
                pTemplate->setTop(-1);
                if (pJetInfo->m_nColumns > 1)
                    pTemplate->setLeft(0);
            }

            JETBlock* pBlock = BlockAt(pJetInfo, j);
            QString strRest;
            if (pObject->getHeightGrow()) {
                // Distance from the row's top down to the object. With a body of 1000, a detail
                // top of 700 and a block top of -50, the room is 250; if the text fills it, the
                // row becomes 50 + 250 = 300 high.
                const long lOffset = pBlock ? -pBlock->m_lTop : 0;
                if (!bFirstPass)
                    JET_Making_Detail_Field_ModifyRect(pJetInfo, pObject, lDetailTop, lColumnOffset, j);
                const QString strBefore = pObject->getValue().toString();
                const long lRoom = pJetInfo->m_lDetailBottom - lDetailTop - lOffset;
                long lFitted = 0;
                short nOverflow = 0;
                pObject->TestDrawHeight(2, lRoom, lFitted, &strRest, nOverflow);
                // The first pass is exempt: low on a page a text may find no room at all and
                // simply start on the next one.
                if (!bFirstPass && nOverflow != 0 && (lRoom <= 0 || strRest == strBefore)) {
                    // Even at the top of a page the text has no room (the object
                    // starts below the body, or one line is taller than it): the
                    // rest is placed clipped here instead of closing page after
                    // page without end.
                    pObject->setValue(strBefore);
                    strRest.clear();
                }
                lRowHeight = std::max(lRowHeight, lOffset + lFitted);
            }

            bool bMakeCell = true;
            // A repeated value only loses its cell; the height it added to the row stays.
            if (pObject->getHideDuplicate() && pBlock) {
                if (pObject->getValue() == pBlock->m_vLastValue)
                    bMakeCell = false;
                else
                    pBlock->m_vLastValue = pObject->getValue();
            }
            VXPCol* pColumn = ColumnAt(pJetInfo, j);
            if (bMakeCell && pColumn) {
                auto* pCell = new VXPObject;
                pColumn->getObjects()->m_Items.append(pCell);
                pObject->clone2VXPO(pCell, true, pTemplate);
                pCell->setHeight(lRowHeight);
            }

            // Text left over from an object that is not multi-row is dropped here, not continued.
            continues[static_cast<size_t>(j)] = !strRest.isEmpty() && pObject->getMultiRow();
            if (continues[static_cast<size_t>(j)]) {
                pObject->setValue(strRest);
                bAnother = true;
            }
        }
        if (!bAnother)
            return 0;
        // Added before the page closes, so that the closing sees the space this part of the row
        // has used.
        lDetailTop += lRowHeight;
        const short nStatus = JET_Making_NewPage_NoMove(pJetInfo, lPage, lDetailTop, lColumnOffset, true);
        if (nStatus != 0)
            return nStatus;
        // A continuation row is only as high as its remaining texts; the band's own height was
        // already given on the first page.
        lRowHeight = 0;
        bFirstPass = false;
    }
}

// True when a growing text marked to be kept whole does not fit below the detail top; one such
// object moves the whole record. With a body of 1000, a detail top of 900 and an offset of 50, a
// text 120 high has a room of 50 and defers. At the top of a page such a text is split like the
// others.
bool CVXRJet::JET_DeferToNextPage(CVXRJetInfo* pJetInfo, long&, long lDetailTop, long)
{
    // At the top of a fresh page a move would only leave an empty page behind.
    if (lDetailTop <= 0)
        return false;
    const JETSectionLayout& detail = pJetInfo->m_pPageLayout->m_Detail;
    const CVXObjects* pObjects = detail.m_pObjects;
    const int nCount = pObjects ? pObjects->m_Items.size() : 0;
    for (int j = 0; j < nCount; ++j) {
        CVXObject* pObject = At(pObjects, j);
        if (!pObject || !pObject->getHeightGrow())
            continue;
        const JETBlock* pBlock = BlockAt(pJetInfo, j);
        const long lOffset = pBlock ? -pBlock->m_lTop : 0;
        qDebug().noquote() << "\r\nlTop = " << lOffset << "\r\n";
        // Other growing texts may be split, so they never hold the record back.
        if (!pObject->getKeepWhole())
            continue;
        long lHeight = 0;
        short nOverflow = 0;
        pObject->TestDrawHeight(0, pJetInfo->m_lDetailBottom - lDetailTop - lOffset, lHeight, nullptr, nOverflow);
        if (nOverflow != 0)
            return true;
    }
    return false;
}
