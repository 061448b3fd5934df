// Page assembly: every sheet page of the pager's page list becomes one page in
// the cache, with the sheet backgrounds, the rows of its page sections (page
// headers and footers around the body), page-wide header and footer texts and
// the floating images.

#include "result/paging/VogMetaStructPaging.h"
#include "result/paging/VogColumnLookup.h"

#include "GlobalData.h"
#include "Manager/CMetaStructResMgr.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPObject.h"
#include "model/pages/VXPPage.h"
#include "model/pages/VXPPicture.h"
#include "result/CStyle.h"
#include "result/assembly/VogObjectStyle.h"
#include "result/assembly/VogPictureShowType.h"

#include <QDebug>
#include <QLoggingCategory>

#include <algorithm>
#include <typeinfo>

namespace {

// Off unless asked for (QT_LOGGING_RULES): one line per assembled row.
Q_LOGGING_CATEGORY(lcAssemblyRows, "vog.paging.rows", QtWarningMsg)

CExcelRptSheet* findSheet(CExcelRptSheets* sheets, const std::string& name)
{
    // Null entries are passed over, and of two sheets with the same name the first in the list is
    // found.
    for (CExcelRptSheet* sheet : *sheets) {
        if (sheet && sheet->GetName() == name)
            return sheet;
    }
    return nullptr;
}

bool isHeaderOrFooter(QjSectionType type)
{
    return type == QjSectionPageHeader || type == QjSectionPageFooter;
}

// The merged-cell pieces of one row of a page section.
std::vector<const _SpanCell*> piecesOfRow(const CExcelRptSheetPageSection& pageSection, long long row)
{
    // Entries that share the row number are joined in list order. The pointers belong to the page
    // section's span array and hold only while that stays unchanged.
    std::vector<const _SpanCell*> pieces;
    for (const _SpanCellsRow* spanRow : pageSection.GetSpanCellArray()) {
        if (spanRow && spanRow->row == row)
            pieces.insert(pieces.end(), spanRow->cells.begin(), spanRow->cells.end());
    }
    return pieces;
}

} // namespace

QImage* VogMetaStructPaging::keepImage(std::unique_ptr<QImage> image)
{
    // Before the first page exists nothing can hold the image: it is freed with the argument and
    // the caller gets null.
    return page ? page->keepImage(std::move(image)) : nullptr;
}

// A report footer piece that reaches the footer's last row ends its sheet:
// with "page footer after report footer" the page footer goes there, once.
bool VogMetaStructPaging::endsSheet(const CExcelRptSheet* sheet, const CExcelRptSheetPageSection* pageSection) const
{
    // A report footer of 5 rows split into pieces 1-3 and 4-5 gives true for the second piece
    // alone. The sheet name is compared because one page can hold sections of several sheets.
    if (pageSection->GetSectionType() != QjSectionReportFooter || pageSection->GetSheetName() != sheet->GetName())
        return false;
    const CExcelRptSection* footer = sheet->GetSection(QjSectionReportFooter);
    return footer && pageSection->GetStartRow() <= pageSection->GetEndRow() &&
           pageSection->GetEndRow() == footer->GetRowCount();
}

bool VogMetaStructPaging::holdsSheetEndFooter(const CExcelRptSheet* sheet, CExcelRptSheetPage* sheetPage) const
{
    // The body section asks this before drawing its page footer, so that it can leave the footer
    // to a report footer piece on the same page.
    for (const CExcelRptSheetPageSection* pageSection : *sheetPage->GetSheetPageSections()) {
        if (pageSection && endsSheet(sheet, pageSection))
            return true;
    }
    return false;
}

void VogMetaStructPaging::addSectionRows(CExcelRptSheet* sheet, CExcelRptSheetPage* sheetPage, QjSectionType type)
{
    // Rows 1 to the section's last are drawn whatever row range the page section holds; that one
    // supplies the column range and the merged-cell pieces. If the sheet or the page lacks the
    // section, nothing is drawn and yCursor stays put.
    const CExcelRptSection* section = sheet->GetSection(type);
    CExcelRptSheetPageSection* pageSection = sheetPage->GetSheetPageSection(type);
    if (section && pageSection)
        addRow(1, static_cast<int>(section->GetRowCount()), yCursor, sheet, section, pageSection);
}

void VogMetaStructPaging::addPages(CExcelRptSheets* sheets, VXPPicture* colorBackground,
                                   VXPPicture* pictureBackground)
{
    CExcelRptSheetPages* pages = mode == QjReportModeCombined ? result->GetSheetPagesCombined() : pagesOfType();
    if (!pages || !sheets)
        return;
    const bool footerAfterReportFooter = mode != QjReportModeCombined && pageFooterAfterReportFooter;
    for (CExcelRptSheetPage* sheetPage : *pages) {
        // The page is made before the null test, so an empty entry still gives a page and
        // pageCount keeps step with the list.
        createNewPage(colorBackground, pictureBackground);
        if (!sheetPage)
            continue;
        for (CExcelRptSheetPageSection* pageSection : *sheetPage->GetSheetPageSections()) {
            if (!pageSection)
                continue;
            const QjSectionType type = pageSection->GetSectionType();
            CExcelRptSheet* sheet = findSheet(sheets, pageSection->GetSheetName());
            if (!sheet) {
                // A section naming no sheet is left out; the rest of the result still prints.
                qWarning().noquote() << QStringLiteral("page assembly: no sheet named \"%1\" on page %2 - section skipped")
                                            .arg(QString::fromStdString(pageSection->GetSheetName()))
                                            .arg(pageCount);
                continue;
            }
            useSheet(sheet);
            addSheetBG(sheet, colorBackground, pictureBackground);
            // These four are not drawn at their own place in the list: their rows are added around
            // the body below, or after the report footer. The sheet's floating images are not
            // added for them either.
            if (type == QjSectionPageHeader || type == QjSectionPageFooter || type == QjSectionDetailHeader ||
                type == QjSectionDetailFooter)
                continue;
            // yCursor moves down with each row drawn, so the order of these calls is the order on
            // the page: page header, detail header, body rows, detail footer, page footer.
            if (type == QjSectionBody) {
                addSectionRows(sheet, sheetPage, QjSectionPageHeader);
                addSectionRows(sheet, sheetPage, QjSectionDetailHeader);
            }
            if (const CExcelRptSection* section = sheet->GetSection(type)) {
                const long long first = pageSection->GetStartRow();
                const long long last = pageSection->GetEndRow();
                // A range that leaves the section is dropped whole, not clipped: rows 3 to 12 of a
                // section with 10 rows draw nothing.
                if (first >= 1 && first <= last && last <= section->GetRowCount())
                    addRow(static_cast<int>(first), static_cast<int>(last), yCursor, sheet, section, pageSection);
            }
            if (type == QjSectionBody) {
                addSectionRows(sheet, sheetPage, QjSectionDetailFooter);
                // When the sheet's report footer ends on this page and the option is on, the page
                // footer is held back here and drawn by the branch below, after the report
                // footer's rows. Both places use endsSheet, so they agree on which of them draws
                // it.
                if (!(footerAfterReportFooter && holdsSheetEndFooter(sheet, sheetPage)))
                    addSectionRows(sheet, sheetPage, QjSectionPageFooter);
            } else if (type == QjSectionReportFooter && footerAfterReportFooter && endsSheet(sheet, pageSection)) {
                addSectionRows(sheet, sheetPage, QjSectionPageFooter);
            }
            // This follows the rows because an anchored image looks for its cell among the objects
            // already on the page.
            addFloatElement(sheet);
        }
    }
}

void VogMetaStructPaging::createNewPage(VXPPicture* /*unusedColor*/, VXPPicture* /*unusedPicture*/)
{
    auto* newPage = new VXPPage;
    // Pages of a sheet hold about as many objects as the page before: room
    // for them at once spares the list its growing copies.
    const int nExpected = pageObjects ? pageObjects->m_Items.size() : 0;
    page = newPage;
    pageObjects = newPage->getObjects();
    pageObjects->m_Items.reserve(nExpected);
    // A cancelled cache refuses the page: it stays ours, still filled (the
    // run goes on to its end) and freed with the next refused page or the pager.
    if (cache->CachePage(QString(), 0, 0, newPage, 0) != 1)
        m_refusedPage.reset(newPage);
    ++pageCount;
    // Each page starts at 10, in the unit of row heights and before the TWIP factor: after a row
    // of height 30 the cursor stands at 40.
    yCursor = 10;
}

void VogMetaStructPaging::addSheetBG(CExcelRptSheet* sheet, VXPPicture*& colorBackground,
                                     VXPPicture*& pictureBackground)
{
    // With either switch off the style stays null; the backgrounds passed in are then left as they
    // are, and still copied onto the page below.
    const CStyle* style = printBackground && sheetPrintBackground ? meta->getSheetStyle(sheet->GetStyleId()) : nullptr;
    auto newBackground = [this]() {
        // m_backgrounds owns the pictures. The raw pointers stay valid while the vector grows,
        // since it moves the unique_ptrs and not the pictures they hold.
        m_backgrounds.push_back(std::make_unique<VXPPicture>());
        VXPPicture* picture = m_backgrounds.back().get();
        picture->setWidth(static_cast<long>(TWIP * paperWidth));
        picture->setHeight(static_cast<long>(TWIP * paperHeight));
        picture->setSheetBackImage(true);
        return picture;
    };
    if (style) {
        const StyleBg* bg = style->getBg();
        // Colour 0 counts as no colour. The image also needs a positive paper size in both
        // directions.
        if (bg->getDwColor() != 0 && paperWidth > 0 && paperHeight > 0) {
            m_colorImage = std::make_shared<QImage>(static_cast<int>(paperWidth), static_cast<int>(paperHeight),
                                                    QImage::Format_ARGB32);
            m_colorImage->fill(UIntToQColor(static_cast<long>(bg->getDwColor()), 255));
            colorBackground = newBackground();
            colorBackground->setPicLayout(QjPicLayoutTile);
            colorBackground->setHAlign(QjAlignLeft);
            colorBackground->setVAlign(QjAlignTop);
            colorBackground->setImage(m_colorImage.get());
        }
        if (const StylePicture* picture = bg->getPicture()) {
            CMetaStructResMgr* resMgr = meta->GetMetaStructSrcMgr();
            pictureBackground = newBackground();
            applyPictureShowType(*pictureBackground, static_cast<int>(bg->getQjPictureShowType()));
            pictureBackground->setImage(
                resMgr ? resMgr->GetResByURL(picture->getPath(), EmMetaResourcePicture,
                                             CMetaStructResMgr::kPictureContentType, QString())
                       : nullptr);
        }
    }
    if (colorBackground) {
        pageObjects->m_Items.append(colorBackground->clone());
        // The page takes a share of the colour image, which keeps it alive once m_colorImage is
        // replaced by another sheet's. A background with some other image is not covered by this
        // share.
        if (m_colorImage && colorBackground->getImage() == m_colorImage.get())
            page->keepImage(m_colorImage);
    }
    if (pictureBackground)
        pageObjects->m_Items.append(pictureBackground->clone());
}

// Draws rows first to last and moves y down by their heights. Page-wide texts and the cells'
// vertical place are tied to the cursor: addSectionAlignCell reads yCursor itself and not y, so
// callers must pass yCursor as y.
void VogMetaStructPaging::addRow(int first, int last, int& y, CExcelRptSheet* sheet, const CExcelRptSection* section,
                                 CExcelRptSheetPageSection* pageSection)
{
    if (!sheet || !section || !pageSection || first > last)
        return;
    const QjSectionType type = section->GetSectionType();
    const bool pageWideTexts = horizontalPaging && isHeaderOrFooter(type);
    const CExcelRptRows* rows = section->GetRows();
    const VogColumnLookup columns(*sheet);
    for (int i = first; i <= last; ++i) {
        const CExcelRptRow* row = section->GetRow(i);
        qCDebug(lcAssemblyRows) << "row" << i;
        // A hidden row adds no height, so the next shown row takes its place.
        if (!row || row->GetPrintHide())
            continue;
        const CExcelRptCells* cells = row->GetCells();
        // Page-wide texts get a pass of their own, ahead of the column tests: the text appears
        // even on a page whose column range leaves its cell out. The main loop below then skips
        // drawing such a cell.
        if (pageWideTexts) {
            for (CExcelRptCellBase1* cell : *cells) {
                if (cell && static_cast<int>(cell->GetSectionAlignType()) != 0)
                    addSectionAlignCell(cell, rows->GetCellHeight(i, cell->GetSpanRows()));
            }
        }
        const std::vector<const _SpanCell*> pieces = piecesOfRow(*pageSection, row->GetRow());
        double x = 0.0;
        for (CExcelRptCellBase1* cell : *cells) {
            if (!cell || cell->GetPrintHide())
                continue;
            const long long c = cell->GetCol();
            // Columns up to lockCol repeat on pages that start further right. With lockCol 2 and
            // page columns 6 to 9, columns 1, 2 and 6 to 9 pass while 3 to 5 are skipped without
            // adding to x, so column 6 follows directly on column 2.
            if ((c > lockCol && c < pageSection->GetStartCol()) || c > pageSection->GetEndCol())
                continue;
            const CExcelRptCol* column = columns.At(static_cast<int>(c));
            if (!column || column->GetPrintHide())
                continue;
            long long sc = cell->GetSpanCols();
            long long sr = cell->GetSpanRows();
            CExcelRptCellBase1* shown = cell;
            // A span of zero or less marks a cell covered by a merge. It is drawn only where a
            // piece of that merge starts at its column; otherwise it just moves x on by its column
            // width.
            if (sc <= 0 || sr <= 0) {
                auto piece = std::find_if(pieces.begin(), pieces.end(),
                                          [c](const _SpanCell* p) { return p && p->col == c; });
                if (piece == pieces.end()) {
                    x += column->GetWidth();
                    continue;
                }
                // The piece gives the size and the merge's first cell gives the content. If rows 3
                // to 6 are merged and cut after row 4, a piece at row 5 can span 2 rows and show
                // the cell of row 3. When the source row lies outside the section or has no such
                // cell, the covered cell itself is shown.
                sr = (*piece)->rowSpan;
                sc = (*piece)->colSpan;
                if ((*piece)->sourceRow >= 1 && (*piece)->sourceRow <= section->GetRowCount()) {
                    const CExcelRptRow* sourceRow = section->GetRow((*piece)->sourceRow);
                    if (CExcelRptCellBase1* origin = sourceRow ? sourceRow->GetCell((*piece)->sourceCol) : nullptr)
                        shown = origin;
                }
            } else {
                // The first cell of a merge keeps its own column span but takes the row span of
                // its piece, so that a merge of 4 rows cut after 2 is drawn 2 rows high.
                for (const _SpanCell* p : pieces) {
                    if (p && p->sourceCol == c)
                        sr = p->rowSpan;
                }
            }
            const double h = rows->GetCellHeight(i, sr);
            const double w = sheet->GetCellWidth(c, sc);
            // x is not advanced here, so once one cell starts beyond the right edge the rest of
            // the row is dropped too. A cell that starts inside and reaches over the edge is still
            // passed on at full width.
            if (x * zoom > availableWidth || y >= availableHeight)
                continue;
            const bool pageWide = pageWideTexts && static_cast<int>(cell->GetSectionAlignType()) != 0;
            if (!pageWide)
                addCell(shown, x * zoom, w * zoom, h);
            // x adds up unzoomed column widths and is multiplied by the zoom at each use. A
            // page-wide cell takes up its column here as well, which keeps its neighbours in
            // place.
            x += column->GetWidth();
        }
        // y is whole, so a fraction is lost at each row: from 10, two rows of 20.75 lead to 30 and
        // then 50.
        y = static_cast<int>(y + row->GetHeight());
    }
}

void VogMetaStructPaging::addSectionAlignCell(CExcelRptCellBase1* cell, double height)
{
    auto* text = new VXPObject;
    text->setCellName(QString::fromStdString(cell->GetName()));
    text->setTop(static_cast<double>(yCursor * TWIP));
    text->setLeft(0);
    text->setWidth(static_cast<double>(TWIP * availableWidth));
    text->setHeight(TWIP * height);
    // Without a style the text keeps the object's default look and gets just its place, size and
    // value.
    if (const CStyle* style = meta->getCellStyle(cell->GetStyleId())) {
        applyStyleBorders(*text, *style->getBorders(), false);
        text->setForeColor(static_cast<long>(style->getFont()->getDwColor()));
        switch (static_cast<int>(cell->GetSectionAlignType())) {
        case 1:
            text->setAlign(QjAlignLeft | QjAlignVCenter);
            break;
        case 2:
            text->setAlign(QjAlignHCenter | QjAlignVCenter);
            break;
        case 4:
            text->setAlign(QjAlignRight | QjAlignVCenter);
            break;
        default:
            break;
        }
        const StyleMargin* margin = style->getMargin();
        text->setMultiRow(style->getAlign()->getAutoWrap());
        text->setMarginTop(static_cast<long>(margin->getTop()));
        text->setMarginLeft(static_cast<long>(margin->getLeft()));
        text->setMarginRight(static_cast<long>(margin->getRight()));
        text->setMarginBottom(static_cast<long>(margin->getBottom()));
        applyStyleFont(*text, *style->getFont(), zoom);
    }
    // Cells of another type and hidden cells leave a text without value, which still carries the
    // borders. The formatted text goes first; the raw value stands in when it is empty.
    if (cell->GetCellType() == QjCellNormal && !cell->GetHide()) {
        const std::string strText = cell->GetText();
        text->setValue(QString::fromStdString(strText.empty() ? cell->GetValue() : strText));
    }
    pageObjects->m_Items.append(text);
}

void VogMetaStructPaging::addFloatElement(CExcelRptSheet* sheet)
{
    CMetaStructResMgr* resMgr = meta->GetMetaStructSrcMgr();
    for (const CFloatElement* element : *sheet->GetFloatElements()) {
        if (!element)
            continue;
        long top = 0;
        long left = 0;
        const std::string anchorName = element->GetRelativeCell();
        if (!anchorName.empty()) {
            const VXPObject* anchor = getVXObject(pageObjects, QByteArray::fromStdString(anchorName));
            // An anchor cell that is not on this page means that the image does not belong here.
            if (!anchor)
                continue;
            // The anchor's position is in TWIP units already, so only the element's own offset is
            // multiplied.
            top = static_cast<long>(TWIP * element->GetTop() + anchor->getTop());
            left = static_cast<long>(TWIP * element->GetLeft() + anchor->getLeft());
        } else {
            // An image without anchor is placed from the page's corner, on the first page alone.
            if (pageCount != 1)
                continue;
            top = static_cast<long>(TWIP * element->GetTop());
            left = static_cast<long>(TWIP * element->GetLeft());
        }
        auto* picture = new VXPPicture;
        picture->setTop(top);
        picture->setLeft(left);
        picture->setWidth(static_cast<long>(TWIP * element->GetWidth()));
        picture->setHeight(static_cast<long>(TWIP * element->GetHeight()));
        picture->setFloatElement(true);
        picture->setPicLayout(QjPicLayoutActualSize);
        picture->setHAlign(QjAlignLeft);
        picture->setVAlign(QjAlignTop);
        picture->setImage(resMgr ? resMgr->GetResByURL(element->GetImageObject()->getPath(), EmMetaResourcePicture,
                                                       CMetaStructResMgr::kPictureContentType, QString())
                                 : nullptr);
        pageObjects->m_Items.append(picture);
    }
}

VXPObject* VogMetaStructPaging::getVXObject(CObjectArray<VXPBase*>* objects, const QByteArray& cellName)
{
    const QString name = QString::fromUtf8(cellName);
    for (VXPBase* object : objects->m_Items) {
        // typeid compares the exact class, so objects of classes derived from VXPObject do not
        // match. The null test must come first, as typeid throws on a dereferenced null pointer.
        // If a cell name occurs twice on the page, the object added first is found.
        if (object && typeid(*object) == typeid(VXPObject)) {
            auto* candidate = static_cast<VXPObject*>(object);
            if (candidate->getCellName() == name)
                return candidate;
        }
    }
    return nullptr;
}
