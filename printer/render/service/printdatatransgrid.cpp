// The grid pass of the page transformer: the lines of tables that ask for a grid.

#include "printdatatransservice.h"

#include "GlobalData.h"
#include "PrintObject/Page.h"
#include "PrintObject/PrintObjects.h"
#include "model/pages/VXPages.h"
#include "pagechildren.h"

#include <QVector>
#include <algorithm>

namespace {

// What the grid of one table spans, in twips, gathered from its columns.
struct TableGrid
{
    QVector<qint64> xPositions;   // column lefts, then the right edge
    QVector<qint32> rowHeights;   // of growing columns, by row
    int nRowCount = 0;
    // Starts high so that the first column's left replaces it in the minimum.
    float fMinLeft = 99999;
    float fHeaderHeight = 0;
    float fTop = 0;
    float fBottom = 0;
    float fRight = 0;
};

void AddColumn(VXPCol& col, TableGrid& grid)
{
    const QVector<VXPBase*> cells = PageChildren(&col);
    // The longest column sets the number of rows, so shorter columns still get row lines along
    // their whole grid.
    grid.nRowCount = std::max(grid.nRowCount, cells.size());
    for (int j = 0; j < cells.size(); ++j) {
        auto* pCell = PageObjectAs<VXPObject>(cells.at(j));
        if (!pCell)
            continue;
        grid.fBottom = std::max(grid.fBottom, static_cast<float>(pCell->getTop() + pCell->getHeight()));
        // A column that does not grow still counts towards the bottom edge and the rows, but has
        // no say in the row heights.
        if (!col.getHeightGrow())
            continue;
        const qint32 nHeight = static_cast<qint32>(pCell->getHeight());
        // The tallest cell of a row wins: 300 from one growing column and 500 from the next give
        // 500.
        if (j < grid.rowHeights.size())
            grid.rowHeights[j] = std::max(grid.rowHeights.at(j), nHeight);
        else
            grid.rowHeights.append(nHeight);
    }
    grid.fRight = std::max(grid.fRight, static_cast<float>(col.getLeft() + col.getWidth()));
    grid.xPositions.append(col.getLeft());
    // Overwritten by each column, so the last one decides; the columns of a table are taken to
    // share one top.
    grid.fTop = static_cast<float>(col.getTop());
    grid.fMinLeft = std::min(grid.fMinLeft, static_cast<float>(col.getLeft()));
}

LineObject* NewGridLine(double dX1, double dY1, double dX2, double dY2, quint32 uColor, int nWidth)
{
    auto* pLine = new LineObject;
    pLine->setX1(dX1);
    pLine->setY1(dY1);
    pLine->setX2(dX2);
    pLine->setY2(dY2);
    pLine->setColor(uColor);
    pLine->setBorderStyle(0);
    pLine->setBorderWidth(static_cast<float>(nWidth) / TWIP);
    pLine->setTableLine(false);
    return pLine;
}

}  // namespace

void PrintDataTransService::TransformTableLine(Page* pPage, VXPBase* pNode)
{
    // A page only passes its direct children on; any other node must be a table with its grid
    // switched on to get lines.
    if (PageObjectAs<VXPPage>(pNode)) {
        for (VXPBase* pChild : PageChildren(pNode))
            TransformTableLine(pPage, pChild);
        return;
    }
    auto* pTable = PageObjectAs<VXPTable>(pNode);
    if (!pTable || !pTable->getTableGridLine())
        return;

    const qint32 nGridWidth = pTable->getTableGridWidth();
    const quint32 uGridColor = static_cast<quint32>(pTable->getTableGridColor());
    const qint64 lRowHeight = pTable->getRowHeight();
    TableGrid grid;
    for (VXPBase* pChild : PageChildren(pTable)) {
        if (auto* pHeader = PageObjectAs<VXPHeader>(pChild))
            grid.fHeaderHeight = static_cast<float>(pHeader->getHeight().toInt());
        else if (auto* pCol = PageObjectAs<VXPCol>(pChild))
            AddColumn(*pCol, grid);
    }
    // Closes the grid on the right: three columns give four vertical lines.
    grid.xPositions.append(static_cast<qint64>(grid.fRight));
    if (grid.fBottom <= 0)
        return;   // columns without cells: no grid

    // The header lies above the columns' top, so the vertical lines begin higher by its height;
    // without a header they begin at that top.
    const double dGridTop = (grid.fTop - grid.fHeaderHeight) / TWIP;
    const double dBottom = grid.fBottom / TWIP;
    qint64 lMaxX = grid.xPositions.first();
    for (qint64 lX : grid.xPositions) {
        const double dX = static_cast<double>(lX / TWIP);
        pPage->AddObject(NewGridLine(dX, dGridTop, dX, dBottom, uGridColor, nGridWidth));
        lMaxX = std::max(lMaxX, lX);
    }

    const double dLeft = grid.fMinLeft / TWIP;
    const double dRight = static_cast<double>(lMaxX / TWIP);
    // The line above the header. The loop below starts at the columns' top, which is the line
    // between header and first row.
    pPage->AddObject(NewGridLine(dLeft, dGridTop, dRight, dGridTop, uGridColor, nGridWidth));
    // Growing columns give each row its own height, once every row has one.
    const bool bOwnHeights = grid.rowHeights.size() == grid.nRowCount;
    qint64 lSum = 0;
    // One line more than there are rows. From a top of 1000 twips, own heights of 300 and 500 give
    // lines at 1000, 1300 and 1800; a fixed height of 400 gives 1000, 1400 and 1800.
    for (int i = 0; i <= grid.nRowCount; ++i) {
        const double dY = (grid.fTop + lSum) / TWIP;
        pPage->AddObject(NewGridLine(dLeft, dY, dRight, dY, uGridColor, nGridWidth));
        // The index check protects the last pass, which draws the bottom line and has no row below
        // it; what it adds to the sum is not used.
        lSum += bOwnHeights && i < grid.rowHeights.size() ? grid.rowHeights.at(i) : lRowHeight;
    }
}
