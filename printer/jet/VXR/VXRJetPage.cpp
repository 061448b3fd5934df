// Page making: a full body page is assembled from the report header (once),
// the page table with page header, detail columns and collected bands, and
// the page footer, then handed to the page cache.

#include "jet/VXR/VXRJet.h"
#include "DayLog.h"

#include "jet/VXR/script/VXRScriptParser.h"
#include "model/VXReport/VXRReport/CVXRReport.h"
#include "model/VXReport/VXRReport/CVXRSection.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPCol.h"
#include "model/pages/VXPHeader.h"
#include "model/pages/VXPMarks.h"
#include "model/pages/VXPPage.h"
#include "model/pages/VXPTable.h"

#include <QDateTime>
#include <QtDebug>

#include <exception>
#include <memory>

namespace {

// The page table's header carries a font name only when the section's font differs from this one.
// The size is treated the same way against 9 in the TableHeader method.
const QString kDefaultFontName = QStringLiteral("宋体");

// Makes a mark that carries only a vertical position. The caller owns the new object and must add
// it to a list or table at once.
VXPAdjust* MakeAdjust(int nY)
{
    auto* pAdjust = new VXPAdjust;
    pAdjust->setX(0);
    pAdjust->setY(nY);
    return pAdjust;
}

// Runs a band's expressions with the group condition emptied: page header and
// footer aggregates cover all records, whatever group is open.
void CalculateWithoutGroupWhere(JETSectionLayout& band, CVXRScriptParser* pParser)
{
    // With no parser there is no group condition to save, and any calculation message goes into a
    // local string that is dropped.
    if (!pParser) {
        QString strMessage;
        band.CalculateAll(nullptr, false, strMessage, nullptr);
        return;
    }
    // A page often closes in the middle of a group, so the condition is saved here and put back
    // after the calculation. If it stayed empty, aggregates of the open group calculated later
    // would run over all records.
    const QString strGroupWhere = pParser->m_strGroupWhere;
    pParser->m_strGroupWhere.clear();
    band.CalculateAll(pParser, false, pParser->m_strCalcMessage, nullptr);
    pParser->m_strGroupWhere = strGroupWhere;
}

// Appends copies of the detail columns to the table, moving each column's
// cells into its copy instead of copying them: every caller empties the
// columns' cells right after the page is made, so the page is the same and a
// long report does not copy every cell once more.
void AppendColumnsMovingCells(VXPObjectList& columns, VXPTable* pTable)
{
    for (VXPBase* pBase : columns.m_Items) {
        if (!pBase)
            continue;
        auto* pColumn = dynamic_cast<VXPCol*>(pBase);
        // An entry that is not a column is cloned whole and stays with the source list, so only
        // columns lose their contents here.
        if (!pColumn) {
            pTable->Add(pBase->clone());
            continue;
        }
        QVector<VXPBase*> cells;
        // The swap has to come before clone(). It leaves the source column without cells, and
        // since the pointers then go to the copy alone, each cell still has a single owner.
        cells.swap(pColumn->getObjects()->m_Items);
        VXPCol* pCopy = pColumn->clone();   // no cells left to copy
        pCopy->getObjects()->m_Items = cells;
        pTable->Add(pCopy);
    }
}

// Hands the page list's objects to a new page; the list is left empty.
std::unique_ptr<VXPPage> TakePage(VXPObjectList& pageList)
{
    // The objects change owner without being copied. Null entries are dropped, and the others
    // belong to the page once added.
    auto pPage = std::make_unique<VXPPage>();
    for (VXPBase* pObject : pageList.m_Items) {
        if (pObject)
            pPage->Add(pObject);
    }
    // Clearing the vector drops the pointers without deleting the objects, which the page now
    // holds. Without this the list and the page would both refer to the same objects.
    pageList.m_Items.clear();
    return pPage;
}

}  // namespace

// Closes body page lPage and opens the next one. Pending detail work is finished first, then the
// content is built and given to the cache, and only after that is the state reset for the new
// page. Returns 0 with lPage raised by one, 8 when the cache does not take the page, and 9 after
// an exception.
short CVXRJet::JET_Making_NewPage(CVXRJetInfo* pJetInfo, int nKind, long& lPage, long& lDetailTop,
                                  long& lColumnOffset)
{
    try {
        qCDebug(lcDetail).noquote() << "JET_Making_NewPage in";
        pJetInfo->m_nCurrentColumn = 1;
        lColumnOffset = 0;
        // This call and the next must run before the content is built. MakeContent moves the cells
        // out of the detail columns, so a cell added to them afterwards would miss this page.
        JET_Process_PageMinRecords(pJetInfo, lPage, lDetailTop, lColumnOffset, false);
        JET_Making_Detail_WriteExtraBks(pJetInfo, lPage, lDetailTop, false);

        VXPObjectList pageList;
        JET_Making_NewPage_MakeContent(pJetInfo, nKind, lPage, pageList, lDetailTop, false);

        qCDebug(lcDetail).noquote() << "CachePage in JET_Making_NewPage";
        qCDebug(lcDetail).noquote() << QStringLiteral("CachePage: %1, %2").arg(lPage).arg(lPage + 1);
        std::unique_ptr<VXPPage> pPage = TakePage(pageList);
        // The page is released to CacheReportPage, so nothing here may touch it after the call. On
        // refusal lPage steps back by one, for example from 5 to 4, and none of the resets below
        // take place.
        if (!CacheReportPage(pJetInfo, lPage, pPage.release())) {
            --lPage;
            return 8;
        }
        qCDebug(lcDetail).noquote() << "CachePage:" << lPage;
        // DB_Open restarts m_lQueryStart once the query is open, so this time leaves out the
        // opening itself. If the report header used up page 1, lPage is already higher here and no
        // first page time is set by this method.
        if (lPage == 1 && pJetInfo->m_pCache)
            pJetInfo->m_pCache->setDuration_FirstPage(
                static_cast<long>(QDateTime::currentMSecsSinceEpoch() - pJetInfo->m_lQueryStart));

        JETPageLayout* pLayout = pJetInfo->m_pPageLayout;
        pJetInfo->m_lPageRecords = 1;   // the record that did not fit opens the new page
        JET_Detail_NewPage(pJetInfo);
        lDetailTop = 0;
        ClearBlock(pJetInfo, lPage);
        // Expressions and events have just run on both bands for the closed page, so CopyObjects
        // is called on them before the next page uses them. The report header and report footer do
        // the same after the pages they cache.
        pLayout->m_PageHeader.CopyObjects();
        pLayout->m_PageFooter.CopyObjects();
        // The page number goes up here and in the parser before the group check, so whatever that
        // check repeats at the top is made for the new page.
        ++lPage;
        if (pJetInfo->m_pScriptParser)
            pJetInfo->m_pScriptParser->IncreasePage();
        JET_Making_CheckGroup_Repeat(pJetInfo, lPage, lDetailTop, lColumnOffset, false);
        return 0;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nJET_Making_NewPage:" << e.what();
    } catch (...) {
    }
    const QString strText = QStringLiteral("JET_ERR_UNEXPECTED in JET_Making_NewPage");
    ErrReport(pJetInfo, lPage, strText);
    qCritical().noquote() << strText;
    return 9;
}

// Closes a page at a point where no record is pushed over to the next one. With 10 records on the
// page the count is 11 during the close, JET_Making_NewPage then sets it to 1, and it ends as 0
// here. When bRecordContinues is true it stays 1, because part of the record still opens the new
// page.
short CVXRJet::JET_Making_NewPage_NoMove(CVXRJetInfo* pJetInfo, long& lPage, long& lDetailTop, long& lColumnOffset,
                                         bool bRecordContinues)
{
    // The page close counts the record that moves on; here none does.
    ++pJetInfo->m_lPageRecords;
    const short nStatus = JET_Making_NewPage(pJetInfo, 0, lPage, lDetailTop, lColumnOffset);
    if (nStatus == 0 && !bRecordContinues)
        pJetInfo->m_lPageRecords = 0;
    return nStatus;
}

// Builds the page from top to bottom into pageList, in the order report header, table, page
// footer. lY is the running vertical position: each part is placed at it and then adds its own
// height. With a report header of 40 and a page header of 20, the page header sits at 40 and the
// details start at 60.
void CVXRJet::JET_Making_NewPage_MakeContent(CVXRJetInfo* pJetInfo, int nKind, long& lPage,
                                             VXPObjectList& pageList, long lDetailTop, bool bNoFooter)
{
    try {
        JETPageLayout* pLayout = pJetInfo->m_pPageLayout;
        JETSectionLayout& reportHeader = pLayout->m_ReportHeader;
        JETSectionLayout& pageHeader = pLayout->m_PageHeader;
        if (reportHeader.GetEnabled())
            appendObjects(reportHeader.m_Content, pageList);
        // This height is read before SetFinished, while m_lDetailBottom below asks for the height
        // again after it. Keep that order, since moving either read across the call can change its
        // value.
        long lY = reportHeader.GetHeight();
        reportHeader.SetFinished();   // placed once, on the first body page
        // What is left of the page height for details. With a page of 1000, no report header, a
        // page header of 80 and a footer of 40, the result is 880.
        pJetInfo->m_lDetailBottom = static_cast<int>(pJetInfo->m_lPageHeight - reportHeader.GetHeight() -
                                                     pageHeader.GetHeight() - pLayout->m_PageFooter.GetHeight());

        auto* pTable = new VXPTable;
        // From this call on pageList holds the table, and pTable is only used to fill it further.
        // The table's place in the list is therefore after the report header and before the page
        // footer.
        JET_Making_NewPage_MakeContent_TableInfo(pJetInfo, lPage, pageList, pTable);
        pTable->Add(MakeAdjust(static_cast<int>(lY)));

        if (pageHeader.GetEnabled()) {
            // The order matters: expressions are calculated first, then the events run, and only
            // then is the band turned into content at lY. Content made earlier would miss the
            // results of both.
            CalculateWithoutGroupWhere(pageHeader, pJetInfo->m_pScriptParser);
            pageHeader.EventExecute(pJetInfo->m_pScriptParser, pJetInfo->m_pCache, false);
            pageHeader.TransIntoContent(pLayout->m_Objects, lY, 0, nullptr, false, 0, 0);
            JET_Making_NewPage_MakeContent_TableHeader(pJetInfo, lPage, pageHeader.m_Content, pTable);
            lY += pageHeader.GetHeight();
        }

        // Without detail columns there is no second position mark and lY does not move on. The
        // page then consists of its bands and any pending objects.
        if (!pJetInfo->m_DetailCols.m_Items.isEmpty()) {
            pTable->Add(MakeAdjust(static_cast<int>(lY)));
            appendObjects(pJetInfo->m_ExtraBks, *pTable->getObjects());
            // The outline is kept in the run state beyond this page, because page footers and the
            // report footer hand it to TransIntoContent for their table parts.
            if (pJetInfo->m_ColumnObjects.m_Items.isEmpty()) {
                // The column outline for table parts: made once, Left and Width only.
                for (VXPBase* pBase : pJetInfo->m_DetailCols.m_Items) {
                    auto* pColumn = dynamic_cast<VXPCol*>(pBase);
                    if (!pColumn)
                        continue;
                    auto* pOutline = new VXPCol;
                    pOutline->setLeft(pColumn->getLeft());
                    pOutline->setWidth(pColumn->getWidth());
                    pJetInfo->m_ColumnObjects.m_Items.append(pOutline);
                }
            }
            AppendColumnsMovingCells(pJetInfo->m_DetailCols, pTable);
            // A footer that is not fixed follows directly below the details. With the details
            // starting at 60 and a detail top of 300, lY becomes 360.
            if (lDetailTop > 0)
                lY += lDetailTop;
        }
        // Pending objects come after the columns in the table, and they are added even when there
        // are no columns.
        appendObjects(pJetInfo->m_PendingObjects, *pTable->getObjects());

        if (!bNoFooter)
            JET_Making_NewPage_MakeContent_PageFooter(pJetInfo, nKind, pageList, lDetailTop, false, lY);
        return;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nJET_Making_NewPage_MakeContent:" << e.what();
    } catch (...) {
    }
    // The page goes on as far as it got.
    ErrReport(pJetInfo, lPage, QStringLiteral("JET_ERR_UNEXPECTED in JET_Making_NewPage_MakeContent"));
}

// Copies the report's table settings to the table. Apart from the row height, each setting is
// written only when it is switched on or is not zero, so otherwise the table keeps the value it
// was built with.
void CVXRJet::JET_Making_NewPage_MakeContent_TableInfo(CVXRJetInfo* pJetInfo, long& lPage,
                                                       VXPObjectList& pageList, VXPTable* pTable)
{
    if (!pTable)
        return;
    // Appending comes before the settings on purpose of order: if a setter throws, the table is
    // still part of the page, and the caller's later additions to it still reach the page.
    pageList.m_Items.append(pTable);   // the list owns the table from here on
    try {
        const CVXRReport* pReport = pJetInfo->m_pReport;
        if (pReport->getIsCell())
            pTable->setIsCell(true);
        // The row height is the detail band's height and is the one setting written without a
        // condition.
        pTable->setRowHeight(pJetInfo->m_pPageLayout->m_Detail.GetHeight());
        if (pReport->getHideZero())
            pTable->setHideZero(1);
        if (pReport->getTable3D())
            pTable->setTable3D(true);
        if (pReport->getTableGridLine())
            pTable->setTableGridLine(true);
        if (pReport->getFixedPageFooter())
            pTable->setFixedPageFooter(1);
        if (pReport->getTableGridWidth() > 0)
            pTable->setTableGridWidth(pReport->getTableGridWidth());
        if (static_cast<int>(pReport->getTablePagination()) > 0)
            pTable->setTablePagination(static_cast<int>(pReport->getTablePagination()));
        if (pReport->getTableFixedCols() > 0)
            pTable->setTableFixedCols(pReport->getTableFixedCols());
        if (pReport->getFormulaPagesSubtract() > 0)
            pTable->setFormulaPagesSubtract(static_cast<short>(pReport->getFormulaPagesSubtract()));
        if (pReport->getReportGridExtent() > 0)
            pTable->setReportGridExtent(pReport->getReportGridExtent());
        if (pReport->getTableGridColor() != 0)
            pTable->setTableGridColor(pReport->getTableGridColor());
        return;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nJET_Making_NewPage_MakeContent_TableInfo:" << e.what();
    } catch (...) {
    }
    ErrReport(pJetInfo, lPage, QStringLiteral("JET_ERR_UNEXPECTED in JET_Making_NewPage_MakeContent_TableInfo"));
}

// Wraps the page header's content in a header object for the table, with the font of the template
// section at index 3. Font values equal to the defaults are left out.
void CVXRJet::JET_Making_NewPage_MakeContent_TableHeader(CVXRJetInfo* pJetInfo, long& lPage,
                                                         VXPObjectList& headerContent, VXPTable* pTable)
{
    try {
        // The unique_ptr frees the header if something throws before the table takes it over.
        auto pHeader = std::make_unique<VXPHeader>();
        const CVXRReport* pReport = pJetInfo->m_pReport;
        if (!pReport->getTableHeaderHeight().isEmpty())
            pHeader->setHeight(pReport->getTableHeaderHeight());
        if (!pReport->getTableHeaderCustom().isEmpty())
            pHeader->setCustom(pReport->getTableHeaderCustom());
        // A template may have fewer than four sections or an empty slot there. The header is then
        // made without any font settings.
        if (pReport->Sections.m_Items.size() > 3 && pReport->Sections.m_Items.at(3)) {
            const CVXRSection* pSection = pReport->Sections.m_Items.at(3);
            if (pSection->getFontName() != kDefaultFontName)
                pHeader->setFontName(pSection->getFontName());
            if (pSection->getFontSize() != 9)
                pHeader->setFontSize(pSection->getFontSize());
            if (pSection->getFontBold())
                pHeader->setFontBold(1);
            if (pSection->getFontItalic())
                pHeader->setFontItalic(1);
            if (pSection->getFontUnderline())
                pHeader->setFontUnderline(1);
            if (pSection->getFontStrikethrough())
                pHeader->setFontStrikethrough(1);
        }
        pHeader->appendObjects(headerContent);
        if (pTable)
            pTable->Add(pHeader.release());
        return;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nJET_Making_NewPage_MakeContent_TableHeader:" << e.what();
    } catch (...) {
    }
    ErrReport(pJetInfo, lPage, QStringLiteral("JET_ERR_UNEXPECTED in JET_Making_NewPage_MakeContent_TableHeader"));
}

// Adds the page footer in one of two ways. With bOnlyFixed false, as for body pages, the footer
// goes to lFooterTop, or to the page bottom if it is fixed. With bOnlyFixed true, as for the pages
// of the report header and report footer, only a fixed footer without a table part is added.
void CVXRJet::JET_Making_NewPage_MakeContent_PageFooter(CVXRJetInfo* pJetInfo, int nKind,
                                                        VXPObjectList& pageList, long, bool bOnlyFixed,
                                                        long lFooterTop)
{
    const CVXRReport* pReport = pJetInfo->m_pReport;
    JETSectionLayout& pageFooter = pJetInfo->m_pPageLayout->m_PageFooter;
    const int nDisplay = static_cast<int>(pReport->getDisplayPageFooter());
    // Kind 1 is passed for report header pages and kind 2 for report footer pages. Display value 1
    // drops the footer for the first, 2 for the second and 3 for both, while kind 0 is not
    // affected.
    if (nKind == 1 && (nDisplay == 1 || nDisplay == 3))
        return;
    if (nKind == 2 && (nDisplay == 2 || nDisplay == 3))
        return;

    const bool bFixed = pReport->getFixedPageFooter();
    long lTop = lFooterTop;
    if (bOnlyFixed) {
        if (!bFixed || pReport->getTableFooterHeight() > 0 || !pageFooter.GetEnabled())
            return;
        // A fixed footer ends at the page bottom: with a page height of 1100 and a footer of 60,
        // its top is 1040.
        lTop = pJetInfo->m_lPageHeight - pageFooter.GetHeight();
    } else {
        if (!pageFooter.GetEnabled())
            return;
        if (bFixed)
            lTop = pJetInfo->m_lPageHeight - pageFooter.GetHeight();
    }

    CalculateWithoutGroupWhere(pageFooter, pJetInfo->m_pScriptParser);
    pageFooter.EventExecute(pJetInfo->m_pScriptParser, pJetInfo->m_pCache, false);
    // Objects above TableFooterHeight form a table part carrying the column outline.
    pageFooter.TransIntoContent(pJetInfo->m_pPageLayout->m_Objects, lTop, pReport->getTableFooterHeight(),
                                &pJetInfo->m_ColumnObjects, true, 0, 0);
    // The top of a fixed footer already counts from the top of the page, so a mark with position 0
    // goes in front of it. A footer that follows the details gets no mark.
    if (bFixed)
        pageList.m_Items.append(MakeAdjust(0));
    appendObjects(pageFooter.m_Content, pageList);
}
