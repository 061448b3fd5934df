/*
 * Walks the tree of one source page in several passes, which pick the objects they handle by type
 * and recurse through containers. The early passes write into the source objects: positions are
 * shifted, columns hand their attributes to their cells, and a stored layout overrides the
 * geometry of matching objects. The page's extents are gathered in members along the way, and the
 * bands and the final page size are computed from them. The order in TransformVXP therefore
 * matters, as later passes read the coordinates and extents that earlier ones left behind.
 */
#include "printdatatransservice.h"

#include "GlobalData.h"
#include "PrintObject/Page.h"
#include "PrintObject/PrintObjects.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPStyleShare.h"
#include "model/pages/VXPages.h"
#include "pagechildren.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <algorithm>

namespace {

// A layout coordinate in pixels: unsigned decimal; missing, negative or not a
// number reads as 0.
qint64 LayoutPixels(const QDomElement& element, const QString& strName)
{
    // toUInt gives 0 for text it can't convert, so "-5" and "12.5" both read as 0. The result is
    // widened to qint64 before callers multiply it by TWIP.
    return element.attribute(strName).toUInt();
}

}  // namespace

void PrintDataTransService::TransformVXP(Page* pPage, VXPPage* pSource)
{
    if (!pPage || !pSource)
        return;

    // A lent cache wins: the pictures fetched here replace those handed over with setPictures.
    if (m_pCache)
        m_pictures = PicturesByAddress::Fetch(pSource, *m_pCache->getResMgr());
    if (!m_pLayout) {
        // The layout is kept in a member because m_pLayout only borrows it and the later passes
        // still read through the pointer.
        m_currentLayout = ParsedLayout::Current();
        m_pLayout = &m_currentLayout;
    }
    m_lXOffset = m_lYOffset = 0;
    CalcPostion(pSource);
    // The minimum starts at 0 too, so m_lMinLeft never becomes positive: columns at 300 and 600
    // leave it at 0, while one at -50 lowers it to -50.
    m_lMinLeft = m_lMaxRight = m_lMaxBottom = 0;
    CalcPageInfo(pSource);
    CalcCellInfo(pSource);
    // Needs the extents measured above, because a band takes its left and width from them and not
    // from its own object.
    TransformVXPBk(pPage, pSource);
    ApplyStoredLayout(pSource);
    for (VXPBase* pObject : PageChildren(pSource)) {
        if (pObject)
            TransformVXPBase(pPage, pObject);
    }
    TransformTableLine(pPage, pSource);

    // The size runs from the page's origin to the furthest right and bottom edges; m_lMinLeft
    // plays no part in it.
    pPage->setWidth(static_cast<float>(m_lMaxRight / TWIP));
    pPage->setHeight(static_cast<float>(m_lMaxBottom / TWIP));
}

void PrintDataTransService::ApplyStoredLayout(VXPPage* pSource)
{
    if (m_pLayout->isEmpty())
        return;
    const QVector<VXPBase*> objects = PageChildren(pSource);
    // Each element is tried on the whole tree, so when two elements match the same object, the
    // later one in the document decides.
    for (QDomNode node = m_pLayout->document().documentElement().firstChild(); !node.isNull();
         node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QDomElement element = node.toElement();
        for (VXPBase* pObject : objects)
            UsingLocalProperty(pObject, element);
    }
    // The extents only ever grow while measuring, so without this reset an object the layout moved
    // inwards or shrank would still count with its old edges.
    m_lMinLeft = m_lMaxRight = m_lMaxBottom = 0;
    CalcPageInfo(pSource);
}

void PrintDataTransService::CalcPostion(VXPBase* pNode)
{
    CalcPostion(pNode, true);
}

void PrintDataTransService::CalcPostion(VXPBase* pNode, bool bMove)
{
    if (auto* pPage = PageObjectAs<VXPPage>(pNode)) {
        // A page is shifted once, however often it is transformed.
        const bool bFirstTime = !pPage->getCalcPostion();
        // Later transformations still visit the children, but with bMove false, so the hide-zero
        // setting is read again without shifting anything twice.
        pPage->setCalcPostion(true);
        for (VXPBase* pChild : PageChildren(pPage))
            CalcPostion(pChild, bMove && bFirstTime);
    } else if (auto* pAdjust = PageObjectAs<VXPAdjust>(pNode)) {
        if (bMove) {
            // An adjustment applies to the objects visited after it, until the next one replaces
            // it; offsets are not added up. With x 100, a following column at 500 moves to 600.
            m_lXOffset = pAdjust->getX();
            m_lYOffset = pAdjust->getY();
        }
    } else if (auto* pTable = PageObjectAs<VXPTable>(pNode)) {
        m_bHideZero = pTable->getHideZero() != 0;   // the last table of the page decides
        for (VXPBase* pChild : PageChildren(pTable))
            CalcPostion(pChild, bMove);
    } else if (auto* pHeader = PageObjectAs<VXPHeader>(pNode)) {
        for (VXPBase* pChild : PageChildren(pHeader))
            CalcPostion(pChild, bMove);
    } else if (auto* pCol = PageObjectAs<VXPCol>(pNode)) {
        if (bMove) {
            // The column's shift isn't passed down: its cells are shifted one by one through the
            // recursion below.
            pCol->setTop(pCol->getTop() + m_lYOffset);
            pCol->setLeft(pCol->getLeft() + m_lXOffset);
        }
        for (VXPBase* pChild : PageChildren(pCol))
            CalcPostion(pChild, bMove);
    } else if (!bMove) {
        return;
    } else if (auto* pBk = PageObjectAs<VXPBk>(pNode)) {
        pBk->setY(pBk->getY() + m_lYOffset);
    } else if (auto* pObject = PageObjectAs<VXPObject>(pNode)) {
        // The fraction is dropped before the offset is added: a top of 120.75 with an offset of 30
        // becomes 150.
        pObject->setTop(static_cast<double>(static_cast<qint64>(pObject->getTop()) + m_lYOffset));
        pObject->setLeft(static_cast<double>(static_cast<qint64>(pObject->getLeft()) + m_lXOffset));
    } else if (auto* pPicture = PageObjectAs<VXPPicture>(pNode)) {
        pPicture->setTop(pPicture->getTop() + m_lYOffset);
        pPicture->setLeft(pPicture->getLeft() + m_lXOffset);
    }
}

void PrintDataTransService::CalcPageInfo(VXPBase* pNode)
{
    if (auto* pObject = PageObjectAs<VXPObject>(pNode)) {
        const double dLeft = static_cast<double>(static_cast<qint64>(pObject->getLeft()));
        const double dTop = static_cast<double>(static_cast<qint64>(pObject->getTop()));
        // Only the position is cut to whole twips before adding, then the sum is cut again: left
        // 100.9 and width 50.5 give 150.
        m_lMaxRight = std::max(m_lMaxRight, static_cast<qint64>(dLeft + pObject->getWidth()));
        m_lMaxBottom = std::max(m_lMaxBottom, static_cast<qint64>(dTop + pObject->getHeight()));
        return;
    }
    if (auto* pCol = PageObjectAs<VXPCol>(pNode)) {
        // Columns alone can lower the left extent. They add nothing to the bottom one, which comes
        // from the objects, cells included.
        m_lMinLeft = std::min<qint64>(m_lMinLeft, pCol->getLeft());
        m_lMaxRight = std::max<qint64>(m_lMaxRight, pCol->getLeft() + pCol->getWidth());
    } else if (!PageObjectAs<VXPPage>(pNode) && !PageObjectAs<VXPTable>(pNode) && !PageObjectAs<VXPHeader>(pNode)) {
        return;   // pictures and bands never extend the page
    }
    for (VXPBase* pChild : PageChildren(pNode))
        CalcPageInfo(pChild);
}

namespace {

// A detail cell takes its column's geometry and formatting; its own values
// are overwritten.
void CopyColumnAttributes(const VXPCol& col, VXPObject& cell)
{
    // The column was already shifted by CalcPostion, so its left is copied as it is. The top is
    // not copied, since it differs from row to row.
    cell.setLeft(col.getLeft());
    cell.setWidth(col.getWidth());
    cell.setAlign(col.getAlign());
    cell.setBorderStyle(col.getBorderStyle());
    cell.setBorderWidth(col.getBorderWidth());
    cell.setBorderColor(col.getBorderColor());
    cell.setBorder3D(col.getBorder3D());
    cell.setBorderDirection(static_cast<short>(col.getBorderDirection()));
    cell.setMarginTop(col.getMarginTop());
    cell.setMarginLeft(col.getMarginLeft());
    cell.setMarginRight(col.getMarginRight());
    cell.setMarginBottom(col.getMarginBottom());
    cell.setNumberFormat(col.getNumberFormat());
    cell.setMultiRow(col.getMultiRow());
    cell.setEffect(col.getEffect());
    cell.setShadow(col.getShadow());
    cell.setFontName(col.getFontName());
    cell.setFontBold(col.getFontBold());
    cell.setFontSize(col.getFontSize());
    cell.setFontItalic(col.getFontItalic());
    cell.setFontUnderline(col.getFontUnderline());
    cell.setFontStrikethrough(col.getFontStrikethrough());
    cell.setBackColor(static_cast<qint32>(col.getBackColor()));   // same 32 bits, top byte kept
    cell.setBackStyle(col.getBackStyle());
    cell.setForeColor(static_cast<qint32>(col.getForeColor()));
    cell.setPrintHide(col.getPrintHide());
    cell.setVisible(col.getVisible());
}

}  // namespace

void PrintDataTransService::CalcCellInfo(VXPBase* pNode)
{
    if (auto* pTable = PageObjectAs<VXPTable>(pNode)) {
        const qint32 nRowHeight = static_cast<qint32>(pTable->getRowHeight());
        for (VXPBase* pChild : PageChildren(pTable)) {
            auto* pCol = PageObjectAs<VXPCol>(pChild);
            if (!pCol)
                continue;
            const QVector<VXPBase*> cells = PageChildren(pCol);
            // The column's cells come out alike: written through one share,
            // they keep sharing their property blocks, where setting each
            // cell's own would give every cell of the cached page a copy.
            VXPStyleShare share;
            // j counts every child of the column, so one that is skipped still takes up a row.
            // With a column top of 600 and a row height of 300, the third child (j = 2) gets top
            // 1200.
            for (int j = 0; j < cells.size(); ++j) {
                auto* pCell = PageObjectAs<VXPObject>(cells.at(j));
                if (!pCell)
                    continue;
                VXPObject& cell = share.Begin(*pCell);
                // A cell laid out without a top of its own sits in row j.
                if (cell.getTop() == 0)
                    cell.setTop(static_cast<qint32>(pCol->getTop()) + j * nRowHeight);
                CopyColumnAttributes(*pCol, cell);
                share.Finish(*pCell);
            }
        }
    } else if (!PageObjectAs<VXPPage>(pNode) && !PageObjectAs<VXPHeader>(pNode) && !PageObjectAs<VXPCol>(pNode)) {
        return;
    }
    // Tables reach this line as well, after their cells are filled in, so that containers nested
    // inside them are visited too.
    for (VXPBase* pChild : PageChildren(pNode))
        CalcCellInfo(pChild);
}

void PrintDataTransService::TransformVXPBk(Page* pPage, VXPBase* pNode)
{
    if (auto* pBk = PageObjectAs<VXPBk>(pNode)) {
        auto* pBand = new PolygonObject;
        pBand->setTop(static_cast<double>(static_cast<qint64>(pBk->getY()) / TWIP));
        pBand->setLeft(static_cast<double>(m_lMinLeft / TWIP));
        pBand->setWidth(static_cast<double>(m_lMaxRight / TWIP));
        // A placeholder until the next band arrives: with tops at 20 and 95 pixels, the first band
        // ends up 75 high.
        pBand->setHeight(0);
        pBand->setBackColor(static_cast<quint64>(pBk->getColor()));
        // Like an object's background: style 1 is the plain fill.
        pBand->setStyle(pBk->getStyle() == 1 ? 0 : pBk->getStyle());
        // A band reaches down to the next one; the last keeps height 0.
        if (m_pLastBand)
            m_pLastBand->setHeight(pBand->getTop() - m_pLastBand->getTop());
        pPage->AddObject(pBand);
        // Being a member, this links bands across nested containers, so a band inside a table also
        // closes the one before the table. It relies on bands being visited from top to bottom.
        m_pLastBand = pBand;
        return;
    }
    if (!PageObjectAs<VXPPage>(pNode) && !PageObjectAs<VXPTable>(pNode) && !PageObjectAs<VXPHeader>(pNode)
        && !PageObjectAs<VXPCol>(pNode))
        return;
    for (VXPBase* pChild : PageChildren(pNode))
        TransformVXPBk(pPage, pChild);
}

void PrintDataTransService::UsingLocalProperty(VXPBase* pNode, const QDomElement& element)
{
    const QString strName = element.attribute(QStringLiteral("name"));
    const QString strColName = element.attribute(QStringLiteral("detailColName"));

    if (auto* pObject = PageObjectAs<VXPObject>(pNode)) {
        // Inside a matched column no name is compared: every cell takes the element's width and
        // height and keeps its position, since one element serves all rows.
        if (m_bInColumn) {
            pObject->setWidth(LayoutPixels(element, QStringLiteral("width")) * TWIP);
            pObject->setHeight(LayoutPixels(element, QStringLiteral("height")) * TWIP);
        } else if (!strColName.isEmpty() && strColName == pObject->getColName()) {
            // An object tied to a column by name follows it sideways only; its top and height stay
            // as they were.
            pObject->setLeft(LayoutPixels(element, QStringLiteral("left")) * TWIP);
            pObject->setWidth(LayoutPixels(element, QStringLiteral("width")) * TWIP);
        } else if (pObject->getName() == strName) {
            // All four values are written, so an attribute the element lacks sets 0 here and does
            // not keep the old value.
            pObject->setTop(LayoutPixels(element, QStringLiteral("top")) * TWIP);
            pObject->setLeft(LayoutPixels(element, QStringLiteral("left")) * TWIP);
            pObject->setWidth(LayoutPixels(element, QStringLiteral("width")) * TWIP);
            pObject->setHeight(LayoutPixels(element, QStringLiteral("height")) * TWIP);
        }
    } else if (auto* pCol = PageObjectAs<VXPCol>(pNode)) {
        if (strColName.isEmpty() || strColName != pCol->getName())
            return;   // another column: left alone, cells included
        pCol->setLeft(LayoutPixels(element, QStringLiteral("left")) * TWIP);
        pCol->setWidth(LayoutPixels(element, QStringLiteral("width")) * TWIP);
        for (VXPBase* pChild : PageChildren(pCol)) {
            // The flag is set only around the call for a cell, so objects visited afterwards are
            // matched by name again.
            m_bInColumn = true;
            UsingLocalProperty(pChild, element);
            m_bInColumn = false;
        }
        // The cells are done. Falling through would visit them a second time with the flag clear
        // and match them by name.
        return;
    } else if (!PageObjectAs<VXPTable>(pNode) && !PageObjectAs<VXPHeader>(pNode)) {
        // A page ends here as well, which is why ApplyStoredLayout passes in the page's children
        // one by one.
        return;
    }
    for (VXPBase* pChild : PageChildren(pNode))
        UsingLocalProperty(pChild, element);
}
