// Pages the report server computed: "Pages", "CRegions" and "CPages" of a sheet.

#include "ReadXml.h"
#include "XmlElementName.h"

#include <QXmlStreamReader>

namespace {

using SlotGetter = CExcelRptCombinedPageSection* (CExcelRptCombinedPage::*)() const;
using SlotSetter = void (CExcelRptCombinedPage::*)(CExcelRptCombinedPageSection*);

// Ties a region type to one slot of a combined page. The member pointers let FillSlot handle the
// different slots with the same code; the section type is what the filled slot is marked with.
struct SlotRule
{
    QjRegionType eRegion;
    SlotGetter get;
    SlotSetter set;
    QjSectionType eSection;
};

// The slot is made empty when missing, and filled only when the region exists.
void FillSlot(CExcelRptSheet* pSheet, CExcelRptCombinedPage* pPage, const SlotRule& rule, long long nPageNo)
{
    CExcelRptCombinedPageSection* pSlot = (pPage->*rule.get)();
    if (!pSlot) {
        pSlot = new CExcelRptCombinedPageSection;
        (pPage->*rule.set)(pSlot);
    }
    // The region supplies the sheet name. ReadSheetCRegions appends to this same list, so regions
    // of a "CRegions" element that follows "CPages" are not there yet, and their slots stay
    // without a page number.
    const CExcelRptCombinedRegion* pRegion = pSheet->GetExcelRptCombinedRegions()->GetRegion(rule.eRegion);
    if (!pRegion)
        return;
    pSlot->SetSectionType(rule.eSection);
    // A second number for the same slot replaces the first, since the existing slot is reused.
    pSlot->SetSheetPageNO(nPageNo);
    pSlot->SetSheetName(pRegion->GetSheetName());
}

}  // namespace

// Returns false without moving the reader when it is not on "Pages". maxCols is the column count
// the sheet has at this moment, so "Option" has to come before "Pages" for the sections to span
// the right columns.
bool ReadXml::ReadSheetPages(QXmlStreamReader& reader, CExcelRptSheet* pSheet, long long maxCols)
{
    if (reader.name() != QLatin1String("Pages"))
        return false;
    while (reader.readNextStartElement()) {
        // A page is made for each child element before its name is checked. One that is not "Page"
        // is refused by ReadSheetPage and skipped here, and its page stays in the list without
        // sections.
        auto* pPage = new CExcelRptSheetPage;
        pSheet->GetSheetPages()->append(pPage);
        if (!ReadSheetPage(reader, pSheet, pPage, maxCols))
            reader.skipCurrentElement();
        CExcelRptResults* pResults = m_pMeta->GetReports();
        if (!pResults->isEmpty() && pResults->first()) {
            // The first report result gets its own page object, so the two lists do not share one
            // pointer. The copy is made after reading, as an earlier one would lack the sections.
            auto* pCopy = new CExcelRptSheetPage;
            pCopy->Copy(*pPage);
            pResults->first()->GetSheetPages(QjPagingByServer)->append(pCopy);
        }
    }
    return true;
}

bool ReadXml::ReadSheetPage(QXmlStreamReader& reader, CExcelRptSheet* pSheet, CExcelRptSheetPage* pPage,
                            long long maxCols)
{
    if (reader.name() != QLatin1String("Page"))
        return false;
    while (reader.readNextStartElement()) {
        QjSectionType eType = QjSectionReportHeader;
        if (IsElement(reader, "ReportHeader")) {
            eType = QjSectionReportHeader;
        } else if (IsElement(reader, "Body")) {
            eType = QjSectionBody;
        } else if (IsElement(reader, "ReportFooter")) {
            eType = QjSectionReportFooter;
        } else if (IsElement(reader, "DetailHeader")) {
            // Detail elements carry rows instead of row indexes, so they are read by another path.
            // That call consumes the element and adds its own page section, hence the continue
            // past the common code below.
            ReadPageDetailSection(reader, pSheet, pPage, QjSectionDetailHeader, maxCols);
            continue;
        } else if (IsElement(reader, "DetailFooter")) {
            ReadPageDetailSection(reader, pSheet, pPage, QjSectionDetailFooter, maxCols);
            continue;
        } else {
            reader.skipCurrentElement();
            continue;
        }
        auto* pSection = new CExcelRptSheetPageSection;
        pSection->SetSectionType(eType);
        pSection->SetSheetName(pSheet->GetName());
        pPage->GetSheetPageSections()->append(pSection);
        ReadSheetPageSection(reader, pSection, maxCols);
    }
    return true;
}

// A detail header or footer marks the page and adds one more section of its
// type, with its rows, to the sheet.
void ReadXml::ReadPageDetailSection(QXmlStreamReader& reader, CExcelRptSheet* pSheet, CExcelRptSheetPage* pPage,
                                    QjSectionType eType, long long maxCols)
{
    // The page's section records only the type, sheet name and full column width; no row range is
    // set on it. The rows go into a separate CExcelRptSection, so three pages with a detail header
    // add three such sections to the sheet.
    auto* pMarker = new CExcelRptSheetPageSection;
    pMarker->SetSectionType(eType);
    pMarker->SetSheetName(pSheet->GetName());
    pMarker->SetStartCol(1);
    pMarker->SetEndCol(maxCols);
    pPage->GetSheetPageSections()->append(pMarker);
    auto* pSection = new CExcelRptSection;
    pSection->SetExcelRptMeta(m_pMeta);
    pSection->SetSectionType(eType);
    ReadSheetMetaSection(reader, pSection);
    pSheet->GetSections()->append(pSection);
}

// Reads the row range of a page section and the cells that the server split over pages.
// "StartIndex" must come before the "Row" elements, because their numbers are counted from it.
bool ReadXml::ReadSheetPageSection(QXmlStreamReader& reader, CExcelRptSheetPageSection* pSection, long long maxCols)
{
    if (!pSection) {
        reader.skipCurrentElement();
        return true;
    }
    pSection->SetStartCol(1);
    pSection->SetEndCol(maxCols);
    long long nBase = 0;
    while (reader.readNextStartElement()) {
        const QString strName = reader.name().toString();
        if (IsElement(reader, "StartIndex")) {
            nBase = ReadNodeFormInt(reader, strName, 0);
            pSection->SetStartRow(nBase);
        } else if (IsElement(reader, "EndIndex")) {
            pSection->SetEndRow(ReadNodeFormInt(reader, strName, 0));
        } else if (IsElement(reader, "Row")) {
            // Index counts from 1 within the section: with a StartIndex of 11, the row with Index
            // 3 is sheet row 11 + 3 - 1 = 13.
            const long long nRow = nBase + ReadAttributteFormInt(reader, QStringLiteral("Index"), 0) - 1;
            // Any element inside the row may hold cells; the depth finds the row's end.
            int nDepth = 1;
            int nCellDepth = 0;   // depth of the open "Cell", 0 outside one
            long long nCol = 0;
            long long nSourceRow = 0;
            long long nSpanRows = 0;
            while (nDepth > 0 && !reader.atEnd()) {
                const QXmlStreamReader::TokenType token = reader.readNext();
                if (reader.hasError())
                    break;
                if (token == QXmlStreamReader::StartElement) {
                    if (nCellDepth == 0 && IsElement(reader, "Cell")) {
                        // The depth this cell will have once nDepth is raised below: 2 for a cell
                        // directly inside the row. While it is not 0, a nested "Cell" is only
                        // counted as one more open element.
                        nCellDepth = nDepth + 1;
                        nCol = ReadAttributteFormInt(reader, QStringLiteral("Index"), 0);
                        // Cleared so that a cell without "Source" or "SpanRows" does not take over
                        // the values of the cell before it.
                        nSourceRow = 0;
                        nSpanRows = 0;
                    } else if (nCellDepth > 0 && IsElement(reader, "Source")) {
                        nSourceRow = ReadAttributteFormInt(reader, QStringLiteral("RowIndex"), 0);
                        // This also consumes the end tag, so the continue has to pass over
                        // ++nDepth. Otherwise the depth would not return to 0 at the row's end,
                        // and the loop would run on into the following elements.
                        reader.skipCurrentElement();
                        continue;
                    } else if (nCellDepth > 0 && IsElement(reader, "SpanRows")) {
                        nSpanRows = ReadNodeFormInt(reader, QStringLiteral("SpanRows"), 0);
                        continue;
                    }
                    ++nDepth;
                } else if (token == QXmlStreamReader::EndElement) {
                    // nDepth still counts the element now closing, so equality means the cell
                    // itself ends. Its piece is stored only here because the source row and span
                    // come from its children. For a cell directly in the row both depths are 2,
                    // and nDepth then drops to 1.
                    if (nCellDepth == nDepth) {
                        _SpanCell* pPiece = pSection->FindOrAddSpanCell(nRow, nCol);
                        pPiece->col = nCol;
                        pPiece->sourceCol = nCol;
                        pPiece->sourceRow = nSourceRow;
                        pPiece->rowSpan = nSpanRows;
                        pPiece->colSpan = 1;
                        pPiece->isOrigin = true;
                        pPiece->fromServer = 1;
                        nCellDepth = 0;
                    }
                    --nDepth;
                }
            }
        } else {
            reader.skipCurrentElement();
        }
    }
    return true;
}

bool ReadXml::ReadSheetCRegions(QXmlStreamReader& reader, CExcelRptSheet* pSheet)
{
    if (!pSheet) {
        reader.skipCurrentElement();
        return true;
    }
    while (reader.readNextStartElement()) {
        if (!IsElement(reader, "CRegion")) {
            reader.skipCurrentElement();
            continue;
        }
        auto* pRegion = new CExcelRptCombinedRegion;
        while (reader.readNextStartElement()) {
            if (IsElement(reader, "Type")) {
                pRegion->SetRegionType(static_cast<QjRegionType>(ReadNodeFormInt(reader, QStringLiteral("Type"), 0)));
            } else if (IsElement(reader, "Link")) {
                // If a link holds several sheet names, the last one stays.
                while (reader.readNextStartElement()) {
                    if (IsElement(reader, "SheetName"))
                        pRegion->SetSheetName(ReadNodeFormString(reader, QStringLiteral("SheetName"), std::string()));
                    else
                        reader.skipCurrentElement();
                }
            } else {
                reader.skipCurrentElement();
            }
        }
        pSheet->GetExcelRptCombinedRegions()->append(pRegion);
    }
    return true;
}

bool ReadXml::ReadSheetCPages(QXmlStreamReader& reader, CExcelRptSheet* pSheet)
{
    if (!pSheet) {
        reader.skipCurrentElement();
        return true;
    }
    while (reader.readNextStartElement()) {
        if (!IsElement(reader, "CPage")) {
            reader.skipCurrentElement();
            continue;
        }
        auto* pPage = new CExcelRptCombinedPage;
        // Taken before the children are read, as the attributes are available only while the
        // reader stands on the start tag.
        const QString strLast = ReadAttributteFormString(reader, QStringLiteral("LastPageWithDetailArea"), QString());
        // Only the exact text "-1" means yes; "1", "true" or a missing attribute means no.
        pPage->SetLastPageWithDetailArea(strLast == QLatin1String("-1"));
        while (reader.readNextStartElement())
            ReadCPageSlots(reader, pSheet, pPage);
        pSheet->GetExcelRptCombinedPages()->append(pPage);
    }
    return true;
}

// Consumes one child of a "CPage" on both paths, as the caller's loop needs. The element's name
// picks the table of slots, and each page number inside goes to the slots of that table.
void ReadXml::ReadCPageSlots(QXmlStreamReader& reader, CExcelRptSheet* pSheet, CExcelRptCombinedPage* pPage)
{
    static const SlotRule kReportHeader[] = {
        {QjRegionReportHeader, &CExcelRptCombinedPage::GetReportHeader, &CExcelRptCombinedPage::SetReportHeader,
         QjSectionReportHeader}};
    // A body's page number serves three slots: a "SheetPageNO" of 4 gives page 4 to the page
    // header, the detail and the page footer, as far as their regions exist.
    static const SlotRule kBody[] = {
        {QjRegionPageHeader, &CExcelRptCombinedPage::GetPageHeader, &CExcelRptCombinedPage::SetPageHeader,
         QjSectionPageHeader},
        {QjRegionDetail, &CExcelRptCombinedPage::GetDetail, &CExcelRptCombinedPage::SetDetail, QjSectionBody},
        {QjRegionPageFooter, &CExcelRptCombinedPage::GetPageFooter, &CExcelRptCombinedPage::SetPageFooter,
         QjSectionPageFooter}};
    static const SlotRule kReportFooter[] = {
        {QjRegionReportFooter, &CExcelRptCombinedPage::GetReportFooter, &CExcelRptCombinedPage::SetReportFooter,
         QjSectionReportFooter}};

    const SlotRule* pRules = nullptr;
    int nRules = 0;
    if (IsElement(reader, "ReportHeader")) {
        pRules = kReportHeader;
        nRules = 1;
    } else if (IsElement(reader, "Body")) {
        pRules = kBody;
        // Must equal the number of entries in kBody, since the loop below has no other bound.
        nRules = 3;
    } else if (IsElement(reader, "ReportFooter")) {
        pRules = kReportFooter;
        nRules = 1;
    } else {
        reader.skipCurrentElement();
        return;
    }
    while (reader.readNextStartElement()) {
        if (!IsElement(reader, "SheetPageNO")) {
            reader.skipCurrentElement();
            continue;
        }
        const long long nPageNo = ReadNodeFormInt(reader, QStringLiteral("SheetPageNO"), 0);
        for (int i = 0; i < nRules; ++i)
            FillSlot(pSheet, pPage, pRules[i], nPageNo);
    }
}
