// The two bands that frame a report: the report header before the first
// record and the report footer after the last, which also closes the last
// body page.

#include "jet/VXR/VXRJet.h"

#include "jet/VXR/script/VXRScriptParser.h"
#include "model/VXReport/VXRReport/CVXRReport.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPMarks.h"
#include "model/pages/VXPPage.h"

#include <QtDebug>

#include <exception>
#include <memory>

namespace {

// The slice bottom of slice k: the next mark's top, 0 for the last slice.
long SliceBottom(const JETSectionLayout& band, int k)
{
    // Tops count downwards as negative numbers. With marks at 0, -400 and -900, slice 0 ends at
    // -400, slice 1 at -900, and slice 2 gets 0.
    return k + 1 < band.GetPageBreakCount() ? band.GetPageBreakTop(k + 1) : 0;
}

bool CacheStopped(CVXRJetInfo* pJetInfo)
{
    // A state other than 0 for this run means stop. Without a cache the run is never seen as
    // stopped.
    return pJetInfo->m_pCache && pJetInfo->m_pCache->getState(pJetInfo->m_strRunId) != 0;
}

}  // namespace

// Lays out the report header ahead of the body pages. Each slice but the last is cached as its own
// page, while the last stays in the band's content for JET_Making_NewPage_MakeContent to place. A
// break after the band gives that last slice a page too. Returns 0, or 8 when the cache has
// stopped or refuses a page.
short CVXRJet::JET_Making_ReportHeader(CVXRJetInfo* pJetInfo, long& lPage)
{
    JETPageLayout* pLayout = pJetInfo->m_pPageLayout;
    JETSectionLayout& band = pLayout->m_ReportHeader;
    CVXRScriptParser* pParser = pJetInfo->m_pScriptParser;
    if (!band.GetEnabled()) {
        band.SetFinished();
        return 0;
    }
    // Aggregates in the report header cover all records.
    if (pParser)
        pParser->m_strGroupWhere.clear();
    // A band of height 0 uses up no page number, even if it asks for a break.
    if (band.GetHeight() != 0 && band.NeedBreakPageBeforeSection()) {
        ++lPage;   // the skipped number gets no page
        if (pParser)
            pParser->setPage(lPage);
    }
    QString strMessage;
    // Expressions and events run once for the whole band before it is cut, so all slices show
    // results of the same pass.
    band.CalculateAll(pParser, true, pParser ? pParser->m_strCalcMessage : strMessage, nullptr);
    band.EventExecute(pParser, pJetInfo->m_pCache, false);

    const int nSlices = band.GetPageBreakCount();
    for (int k = 0; k < nSlices; ++k) {
        // The state is asked both before and after the layout of a slice, so a stopped run neither
        // lays out another slice nor caches the one just made.
        if (CacheStopped(pJetInfo))
            return 8;
        const bool bMark = k < band.m_PageBreaks.m_Items.size() && band.m_PageBreaks.m_Items.at(k);
        if (bMark)
            band.TransIntoContent(pLayout->m_Objects, 0, 0, &pJetInfo->m_ColumnObjects, true,
                                  band.GetPageBreakTop(k), SliceBottom(band, k));
        if (CacheStopped(pJetInfo))
            return 8;
        if (k + 1 < nSlices) {
            // Every slice but the last is a page of its own.
            JET_Making_NewPage_MakeContent_PageFooter(pJetInfo, 1, band.m_Content, 0, true, 0);
            auto pPage = std::make_unique<VXPPage>();
            // The page gets clones, and the band's content is then emptied so that the next slice
            // does not carry this one's objects along.
            cloneObjects(band.m_Content, *pPage->getObjects());
            band.m_Content.removeAll();
            if (!CacheReportPage(pJetInfo, lPage, pPage.release()))
                return 8;
            qDebug().noquote() << "CachePage in ReportHeader";
            // With three slices starting at page 1, pages 1 and 2 are cached here and the third
            // slice belongs to page 3.
            ++lPage;
            if (pParser)
                pParser->IncreasePage();
            pLayout->m_PageHeader.CopyObjects();
            pLayout->m_PageFooter.CopyObjects();
            JET_Detail_NewPage(pJetInfo);
        } else {
            // The last slice stays for the first body page, as high as that slice.
            band.SetHeight(band.GetHeight() + band.GetPageBreakTop(k));
        }
    }

    if (band.GetHeight() != 0 && band.NeedBreakPageAfterSection()) {
        VXPObjectList pageList;
        appendObjects(band.m_Content, pageList);
        // The fixed footer goes into a separate list together with the band's content, and the
        // page is cloned from that list.
        JET_Making_NewPage_MakeContent_PageFooter(pJetInfo, 1, pageList, 0, true, 0);
        auto pPage = std::make_unique<VXPPage>();
        cloneObjects(pageList, *pPage->getObjects());
        if (!CacheReportPage(pJetInfo, lPage, pPage.release()))
            return 8;
        qDebug().noquote() << "CachePage in ReportHeader";
        JET_Detail_NewPage(pJetInfo);
        ++lPage;
        if (pParser)
            pParser->IncreasePage();
        pLayout->m_PageHeader.CopyObjects();
        pLayout->m_PageFooter.CopyObjects();
        band.SetFinished();   // no body page repeats it
    }
    return 0;
}

// Closes the last body page without any part of the report footer on it. It adds a fixed page
// footer, caches the page and sets lDetailTop to 0, so that what follows starts at the top of the
// next page. Returns 8 when the cache refuses the page.
short CVXRJet::JET_Making_ReportFooter_Remainder(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop,
                                                 VXPObjectList& pageList)
{
    JET_Making_NewPage_MakeContent_PageFooter(pJetInfo, 0, pageList, lDetailTop, true, 0);
    auto pPage = std::make_unique<VXPPage>();
    cloneObjects(pageList, *pPage->getObjects());
    pageList.removeAll();
    if (!CacheReportPage(pJetInfo, lPage, pPage.release()))
        return 8;
    qDebug().noquote() << "CachePage in ReportFooter just for Remainder!";
    JET_Detail_NewPage(pJetInfo);
    lDetailTop = 0;
    ++lPage;
    if (pJetInfo->m_pScriptParser)
        pJetInfo->m_pScriptParser->setPage(lPage);
    return 0;
}

// Places the report footer below what is left in pageList, or on a new page if it does not fit,
// and caches one page per slice that has content. On success pageList has been used up and lPage
// is one past the last cached page. Returns 8 for a stopped or refusing cache and 9 after an
// exception.
short CVXRJet::JET_Making_ReportFooter(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop,
                                       VXPObjectList& pageList)
{
    try {
        if (CacheStopped(pJetInfo))
            return 8;
        JETPageLayout* pLayout = pJetInfo->m_pPageLayout;
        JETSectionLayout& band = pLayout->m_ReportFooter;
        CVXRScriptParser* pParser = pJetInfo->m_pScriptParser;
        // The remark, which DB_Open adds its notes to, goes on page 1 only. It also means that the
        // list is not empty on page 1, so a page is made even when there is no report footer.
        if (lPage == 1) {
            auto* pRemark = new VXPRemark;
            pRemark->setData(pJetInfo->m_strRemark);
            pageList.m_Items.append(pRemark);
        }
        // Aggregates in the report footer cover all records.
        if (pParser)
            pParser->m_strGroupWhere.clear();
        // From here on the detail top counts from the top of the page.
        lDetailTop += pLayout->m_ReportHeader.GetHeight() + pLayout->m_PageHeader.GetHeight();

        // With several slices only the first has to fit below the details, and its height is the
        // second mark's top with the sign turned: -300 gives 300.
        const long lNeeded = band.GetPageBreakCount() > 1 ? -band.GetPageBreakTop(1) : band.GetHeight();
        if (!pageList.m_Items.isEmpty()) {
            if (!band.GetEnabled())
                return JET_Making_ReportFooter_Remainder(pJetInfo, lPage, lDetailTop, pageList);
            // With a page height of 1000 and a detail top of 800, 200 is left. A first slice of
            // 300 does not fit, so the body page is closed and the footer starts at 0 on the next
            // one.
            if (band.NeedBreakPageBeforeSection() || pJetInfo->m_lPageHeight - lDetailTop < lNeeded) {
                const short nStatus = JET_Making_ReportFooter_Remainder(pJetInfo, lPage, lDetailTop, pageList);
                if (nStatus != 0)
                    return nStatus;
            }
        }
        if (!band.GetEnabled())
            return 0;

        // The batch queries for the band's objects are opened before the expressions are
        // calculated.
        BatchSQL_Making_Section(pJetInfo, band.m_pTemplateObjects);
        QString strMessage;
        band.CalculateAll(pParser, true, pParser ? pParser->m_strCalcMessage : strMessage, pJetInfo->m_pCrossField);
        band.EventExecute(pParser, pJetInfo->m_pCache, false);

        const int nSlices = band.GetPageBreakCount();
        const long lTableLimit = pJetInfo->m_pReport->getTableReportFooterHeight();
        for (int k = 0; k < nSlices; ++k) {
            // The first slice starts at lDetailTop, below the remaining details. Once a page is
            // cached the value is 0, so later slices start at the top.
            band.TransIntoContent(pLayout->m_Objects, lDetailTop, lTableLimit, &pJetInfo->m_ColumnObjects, true,
                                  band.GetPageBreakTop(k), SliceBottom(band, k));
            VXPObjectList local;
            appendObjects(pageList, local);
            appendObjects(band.m_Content, local);
            // A slice that leaves nothing to print makes no page and uses no page number.
            if (local.m_Items.isEmpty())
                continue;
            JET_Making_NewPage_MakeContent_PageFooter(pJetInfo, 2, local, lDetailTop, true, 0);
            const long lNext = k + 1 < nSlices ? lPage + 1 : lPage;
            qDebug().noquote() << "CachePage in JET_Making_ReportFooter";
            qInfo().noquote() << QStringLiteral("CachePage: %1, %2").arg(lPage).arg(lNext);
            auto pPage = std::make_unique<VXPPage>();
            cloneObjects(local, *pPage->getObjects());
            if (!CacheReportPage(pJetInfo, lPage, pPage.release()))
                return 8;
            qDebug().noquote() << "CachePage in ReportFooter";
            JET_Detail_NewPage(pJetInfo);
            lDetailTop = 0;
            // The rest of the body page belongs to the first cached page only. If it stayed in the
            // list, each further slice would print it again.
            pageList.removeAll();
            ++lPage;
            if (pParser)
                pParser->setPage(lPage);
            pLayout->m_PageHeader.CopyObjects();
            pLayout->m_PageFooter.CopyObjects();
        }
        return 0;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nJET_Making_ReportFooter:" << e.what();
    } catch (...) {
    }
    qCritical().noquote() << "JET_ERROR_UNEXPECTED in JET_Making_ReportFooter";
    return 9;
}
