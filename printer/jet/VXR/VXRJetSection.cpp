// Section preparation: the template's five sections become the band layouts
// of the run, each with its event script, working objects and page-break
// marks; and the extra background bands of the current page.

#include "jet/VXR/VXRJet.h"

#include "GlobalData.h"
#include "model/VXReport/VXRReport/CVXRReport.h"
#include "model/VXReport/VXRReport/CVXRSection.h"
#include "model/pages/VXPMarks.h"

#include <QtDebug>

#include <exception>
#include <stdexcept>

namespace {

// Band layouts in template section order, with whether the band works on
// copies of its objects and the context line written before it.
struct SectionSlot
{
    // Pointer to member, so this table holds no band of its own; FillInfo_Sections applies it to
    // the run's JETPageLayout with ->* to reach the real band.
    JETSectionLayout JETPageLayout::*pLayout;
    bool bMakeCopies;
    const char* szContext;
};

// The position in this table is the position in the template's section list: index 0 is the
// detail, index 3 the page header. Reordering entries would fill a band from another band's
// section. The report header and report footer are the two bands set up without copies.
const SectionSlot kSectionSlots[5] = {
    {&JETPageLayout::m_Detail, true, "/r/n before fillsection:detail."},
    {&JETPageLayout::m_ReportHeader, false, "/r/n before fillsection:reportheader."},
    {&JETPageLayout::m_ReportFooter, false, "/r/n before fillsection:reportfooter."},
    {&JETPageLayout::m_PageHeader, true, "/r/n before fillsection:pageheader."},
    {&JETPageLayout::m_PageFooter, true, "/r/n before fillsection:pagefooter."},
};

const unsigned long kWhite = 0xFFFFFF;   // 0x00BBGGRR

}  // namespace

// Returns 0 on success and 9 after an error has been reported. FillInfo_Section catches its own
// exceptions, so a section that fails is reported there and this function still returns 0.
short CVXRJet::FillInfo_Sections(CVXRJetInfo* pJetInfo, long& lPage)
{
    // The text grows by one piece before or after each step. When an exception ends the run of
    // steps, the last piece tells how far it came, and the whole text goes into the report below.
    QString strContext = QStringLiteral("JET_ERR_UNEXPECTED in FillInfo_Sections");
    try {
        if (!pJetInfo || !pJetInfo->m_pReport)
            throw std::runtime_error("no run state or no report template");
        CVXRReport* pReport = pJetInfo->m_pReport;
        pJetInfo->m_lColumnWidth = pReport->getLayoutWidth();
        // The template reader never sets Columns, so a report has 0 columns
        // unless someone sets them: that is one column, else the per-page
        // maximum (which asks for exactly one column) would never apply.
        pJetInfo->m_nColumns = pReport->getColumns() < 1 ? short(1) : pReport->getColumns();
        pJetInfo->m_nColumnsDirection = pReport->getColumnsDirection();

        strContext += QStringLiteral("/r/n vxreport ok.");
        strContext += QStringLiteral("/r/n before begin sections.");
        // The clamp keeps the index inside kSectionSlots. A template with three sections fills
        // detail, report header and report footer and leaves the two page bands as they were;
        // sections beyond the fifth are ignored.
        const int nSections = qMin(pReport->Sections.m_Items.size(), 5);
        for (int i = 0; i < nSections; ++i) {
            const SectionSlot& slot = kSectionSlots[i];
            strContext += QLatin1String(slot.szContext);
            FillInfo_Section(pJetInfo, lPage, &(pJetInfo->m_pPageLayout->*slot.pLayout),
                             pReport->Sections.m_Items.at(i), slot.bMakeCopies);
        }
        strContext += QStringLiteral("/r/n after sections.");
        return 0;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nFillInfo_Sections:" << e.what();
    } catch (...) {
    }
    ErrReport(pJetInfo, lPage, strContext);
    qCritical().noquote() << strContext;
    return 9;
}

// Ties one band layout to its template section. The template object list must be set before the
// page-break step, which reads the objects through the layout and not through pSection. A missing
// layout or section is skipped without a report.
void CVXRJet::FillInfo_Section(CVXRJetInfo* pJetInfo, long& lPage, JETSectionLayout* pLayout,
                               CVXRSection* pSection, bool bMakeCopies)
{
    QString strContext = QStringLiteral("JET_ERR_UNEXPECTED in FillInfo_Section");
    if (!pLayout || !pSection || !pSection->getEnabled())
        return;   // a disabled section leaves the band empty: height 0, no script
    try {
        pLayout->SetSectionPtr(pSection);
        strContext += QStringLiteral("\r\n before onformat.");
        pLayout->m_strOnFormat = pSection->getOnFormat();
        strContext += QStringLiteral("\r\n before vxobjects.");
        // The layout keeps only the address of the section's list, so the template report must
        // stay alive as long as the band is evaluated or its break marks are built.
        pLayout->m_pTemplateObjects = &pSection->Objects;
        strContext += QStringLiteral("\r\n before duplicate.");
        // With copies, TransIntoContent_Inter can write results into the band's own objects and
        // reset them from the template at each evaluation. Without them it writes into the
        // template objects themselves.
        if (bMakeCopies)
            pLayout->DuplicateObjects();
        else
            pLayout->DuplicateObjects_NoCreate();
        strContext += QStringLiteral("\r\n before pagebreak.");
        FillInfo_Section_PageBreak(pJetInfo, lPage, pLayout);
        return;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nFillInfo_Section:" << e.what();
    } catch (...) {
    }
    // The caller goes on with the other sections.
    ErrReport(pJetInfo, lPage, strContext);
    qCritical().noquote() << strContext;
}

// Works in two passes over the same objects: the first counts the marks needed, the second places
// them. Mark 0 keeps its defaults, and breaks fill the list from index 1. Example: one object of
// kind 1 with top 100 and one of kind 2 with bottom 300 give nCount 2, three marks in the list,
// mark 1 at 100 and mark 2 at 300.
void CVXRJet::FillInfo_Section_PageBreak(CVXRJetInfo* pJetInfo, long& lPage, JETSectionLayout* pLayout)
{
    QString strContext = QStringLiteral("JET_ERR_UNEXPECTED in FillInfo_Section_PageBreak") +
                         QStringLiteral("/r/n before detect pagebreak.");
    if (!pLayout)
        return;
    try {
        short nCount = 0;
        const CVXObjects* pObjects = pLayout->m_pTemplateObjects;
        // A band without height or without objects keeps nCount at 0 and so takes the single-mark
        // path below, whatever breaks its objects ask for.
        if (pLayout->GetHeight() > 0 && pObjects && !pObjects->m_Items.isEmpty()) {
            for (const CVXObject* pObject : pObjects->m_Items) {
                const int nBreak = pObject ? static_cast<int>(pObject->getPageBreak()) : 0;
                if (nBreak > 0)
                    nCount = static_cast<short>(nCount + (nBreak == 3 ? 2 : 1));
            }
        }
        strContext += QStringLiteral("/r/n after detect pagebreak.");

        if (nCount <= 0) {
            strContext += QStringLiteral("/r/n no pagebreak.");
            // Even a band without breaks gets one default mark, so the stored count and the list
            // size agree here as they do in the other path.
            pLayout->SetPageBreakCount(1);
            pLayout->m_PageBreaks.m_Items.append(new JETPageBreak);
            return;
        }
        pLayout->SetPageBreakCount(nCount + 1);
        strContext += QStringLiteral("/r/n found pagebreak.");
        for (int i = 0; i < nCount + 1; ++i)
            pLayout->m_PageBreaks.m_Items.append(new JETPageBreak);
        strContext += QStringLiteral("/r/n have create a jetpagebreak list.");

        // A reference, not a copy: the marks placed below are those in the layout's list.
        QVector<JETPageBreak*>& marks = pLayout->m_PageBreaks.m_Items;
        int nMark = 1;
        for (const CVXObject* pObject : pObjects->m_Items) {
            strContext += QStringLiteral("/r/n in loop of vxobjects.");
            const int nBreak = pObject ? static_cast<int>(pObject->getPageBreak()) : 0;
            // Null objects and objects without a break use up no mark, which matches the counting
            // pass. The range tests keep nMark inside the list.
            if (nBreak == 0 || nMark < 0 || nMark >= marks.size() || !marks.at(nMark))
                continue;
            int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
            pObject->GetRectLogic(nLeft, nTop, nRight, nBottom);
            JETPageBreak* pMark = marks.at(nMark);
            pMark->m_nBreakKind = static_cast<short>(nBreak);
            switch (nBreak) {
            case 1:
                // Kind 1 breaks at the object's upper edge, kind 2 at its lower edge. nMark stops
                // at nCount, the last valid index, so it cannot run past the list.
                pMark->m_lBreakTop = nTop;
                if (nMark < nCount)
                    ++nMark;
                break;
            case 2:
                pMark->m_lBreakTop = nBottom;
                if (nMark < nCount)
                    ++nMark;
                break;
            case 3:
                // Two marks were counted; only the first is placed, the second
                // stays at 0 with kind 0.
                pMark->m_lBreakTop = nBottom;
                // Steps over the second counted mark when there is room. Kinds 3 then 1 give
                // nCount 3: nMark goes from 1 to 3 and the next break lands in mark 3. A lone kind
                // 3 gives nCount 2, so nMark goes from 1 to 2 only.
                if (nMark < nCount)
                    nMark += (nMark + 1 < nCount) ? 2 : 1;
                break;
            default:
                break;   // the next break object overwrites this mark's kind
            }
        }
        return;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nFillInfo_Section_PageBreak:" << e.what();
    } catch (...) {
    }
    ErrReport(pJetInfo, lPage, strContext);
    qCritical().noquote() << strContext;
}

// Adds one background band to the current page's extra list at height lY, either blank or in the
// look of the detail band. A detail band of height 0 adds nothing.
void CVXRJet::JET_Making_Detail_WriteExtraBks(CVXRJetInfo* pJetInfo, long&, long long lY, bool bBlank)
{
    if (!pJetInfo)
        return;
    JETSectionLayout& detail = pJetInfo->m_pPageLayout->m_Detail;
    if (detail.GetHeight() == 0)
        return;
    auto* pBk = new VXPBk;
    pJetInfo->m_ExtraBks.m_Items.append(pBk);
    pBk->setY(static_cast<long>(lY));
    if (bBlank) {
        // A blank band is white with style 1 whatever the detail band's own colour and style are.
        pBk->setColor(static_cast<unsigned long>(TemplateFillColor(kWhite, 1)));
        pBk->setStyle(1);
    } else {
        // Colour and style are derived in the same way as for the background in
        // JETSectionLayout::TransIntoContent, so an extra band matches a detail band that was
        // filled from objects.
        pBk->setColor(static_cast<unsigned long>(TemplateFillColor(detail.GetBackColor(), detail.GetBackStyle())));
        pBk->setStyle(detail.GetBackStyle());
    }
}
