/*
 * Draws the dividing lines of a diagonal header cell and one text per region, for lines that leave
 * the top-left or the bottom-left corner. makeBiasPainter picks the class from direction and item
 * count, and paintSteps then runs paintLine before paintFont. With one or two lines, the outer
 * regions are triangles whose text is stacked in level lines; a wedge between two lines, and every
 * region of the many-line painters, gets text turned along its middle. Item 0 lies against the top
 * edge for the top-left corner and against the left edge for the bottom-left one.
 */
#include "CBiasPainter.h"

#include <QLine>
#include <QPainter>

#include <cmath>
#include <cstdlib>

namespace {

const double kQuarter = 1.570796325;
const double kHalfTurn = 3.14159265;
const double kGolden = 0.618;
const double kGoldenRest = 0.382;
// sin of half the quarter, used by the many-line painters without texts.
const double kHalfQuarterSine = 0.7071067805519557;

int trunc32(double dValue)
{
    return CBiasPainterHelper::truncate(dValue);
}

void drawSegment(QPainter& painter, int nX1, int nY1, int nX2, int nY2)
{
    const QLine line(nX1, nY1, nX2, nY2);
    painter.drawLines(&line, 1);
}

// Pieces stacked downward from the top, each shifted right by nShift per line,
// as in the triangle right of a line that leaves the top-left corner.
void paintShiftedPieces(QPainter& painter, QRect rect, QString strText, int nDrop, int nBottom)
{
    const int nLh = CBiasPainterHelper::lineHeight(painter);
    // The dividing line moves nDx to the right per line of text. In a 200 by 100 cell with nDrop
    // 99 and line height 15 that is 199 * 15 / 99 = 30, so the pieces start 32, 62 and 92 from the
    // left. nDrop must not be 0; the two-pixel limit in paintSteps ensures this, as a height of 2
    // still gives a drop of 1.
    const int nDx = (rect.right() - rect.left()) * nLh / std::abs(nDrop);
    const int nCap = std::abs(nLh == 0 ? nDrop + 1 : nDrop / nLh + 1);
    auto pPieces = CBiasPainterHelper::splitStringInLines(painter, strText, nCap, rect.width() - nDx, nDx);
    if (!pPieces)
        return;
    for (int k = 0; k < static_cast<int>(pPieces->size()); ++k)
        CBiasPainterHelper::drawPiece(painter, rect.left() + (k + 1) * nDx + 2, rect.top() + k * nLh + 2,
                                      rect.right(), nBottom, (*pPieces)[k]);
}

// Pieces stacked downward along the left edge.
void paintLeftPieces(QPainter& painter, QRect rect, QString strText, int nRightEdge)
{
    const int nLh = CBiasPainterHelper::lineHeight(painter);
    const int nHeight = rect.bottom() - rect.top();
    const int nCap = nLh == 0 ? nHeight : nHeight / nLh;
    auto pPieces = CBiasPainterHelper::splitStringInLines(painter, strText, nCap, nRightEdge - rect.left(), 0);
    if (!pPieces)
        return;
    for (int k = 0; k < static_cast<int>(pPieces->size()); ++k)
        CBiasPainterHelper::drawPiece(painter, rect.left() + 2, rect.top() + k * nLh + 2, nRightEdge,
                                      rect.bottom(), (*pPieces)[k]);
}

// Moves the origin to anchor and turns the axes there, so target is measured from anchor along the
// turned text; positive degrees turn clockwise. save and restore keep one text's turn from adding
// to the next.
void drawRotated(QPainter& painter, QPoint anchor, double dDegrees, QRect target, const QString& strText)
{
    painter.save();
    painter.translate(anchor);
    painter.rotate(dDegrees);
    painter.drawText(target, Qt::AlignLeft | Qt::AlignTop, strText);
    painter.restore();
}

double sectorAngle(int nCount)
{
    return nCount == 0 ? kQuarter : kQuarter / nCount;
}

} // namespace

void CAbstractBiasPainter::paintSteps(QPainter& painter, QRect rect, QColor color)
{
    paintLine(painter, rect);
    painter.setPen(color);
    if (rect.width() >= 2 && rect.height() >= 2)
        paintFont(painter, rect);
}

void CLeftTop1LinePainter::paintLine(QPainter& painter, QRect rect)
{
    // right() and bottom() are the last pixels inside, so 1 is added to reach the outer corner:
    // 200 wide from 0 ends at 200, not 199.
    drawSegment(painter, rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
}

void CLeftTop1LinePainter::paintFont(QPainter& painter, QRect rect)
{
    if (hasItem(1)) {
        QString strText = item(1);
        CPaintFontHelper::paintLeftBottomFont(painter, rect.topLeft(), rect.bottomLeft(), rect.bottomRight(), strText);
    }
    if (hasItem(0))
        paintShiftedPieces(painter, rect, item(0), rect.bottom() - rect.top(), rect.bottom());
}

void CLeftBottom1LinePainter::paintLine(QPainter& painter, QRect rect)
{
    drawSegment(painter, rect.left(), rect.bottom() + 1, rect.right() + 1, rect.top());
}

void CLeftBottom1LinePainter::paintFont(QPainter& painter, QRect rect)
{
    if (hasItem(0))
        paintLeftPieces(painter, rect, item(0), rect.right());
    if (hasItem(1)) {
        QString strText = item(1);
        CPaintFontHelper::paintRightBottomFont(painter, rect.topRight(), rect.bottomRight(), rect.bottomLeft(),
                                               strText);
    }
}

void CLeftTop2LinePainter::paintLine(QPainter& painter, QRect rect)
{
    drawSegment(painter, rect.left(), rect.top(), trunc32(kGolden * rect.width() + rect.left()), rect.bottom());
    drawSegment(painter, rect.left(), rect.top(), rect.right(), rect.top() + trunc32(kGolden * rect.height()));
}

void CLeftTop2LinePainter::paintFont(QPainter& painter, QRect rect)
{
    const int x1 = rect.left();
    const int y1 = rect.top();
    const double w = rect.width();
    const double h = rect.height();
    const int nDropB = trunc32(kGolden * h);
    if (hasItem(0))
        paintShiftedPieces(painter, rect, item(0), nDropB, y1 + nDropB);
    if (hasItem(1) && !item(1).isEmpty()) {
        const double dLh = CBiasPainterHelper::lineHeight(painter);
        // dThetaB is the flatter line's angle from the top edge and dThetaA the steeper line's
        // from the left edge; dWedge is what remains of the quarter turn. In a square cell both
        // are 31.7 degrees, dWedge is 26.6 and the text turns by 45.
        const double dThetaB = std::atan(kGolden * h / w);
        const double dThetaA = std::atan(kGolden * w / h);
        const double dWedge = kQuarter - dThetaB - dThetaA;
        double dSine = std::sin(dWedge / 2);
        // In an extremely narrow or flat cell the wedge closes toward 0; a sine of 1 then keeps dR
        // finite, at half a line height.
        if (std::fabs(dSine) < 1e-07)
            dSine = 1.0;
        // Distance from the corner at which the wedge is one line high: line height 15 in a square
        // cell gives 7.5 / 0.23, about 32. The anchor is the point that far down the steeper line,
        // shifted by the line height and small margins.
        const double dR = (dLh / 2) / dSine;
        const QPoint anchor(x1 + trunc32(dR * std::sin(dThetaA)) + 10,
                            y1 - static_cast<int>(dLh) + trunc32(dR * std::cos(dThetaA)) + 2);
        drawRotated(painter, anchor, (dThetaB + dWedge / 2) * 180 / kHalfTurn,
                    QRect(0, 0, rect.right() + 11, rect.bottom() + 1), item(1));
    }
    if (hasItem(2)) {
        QString strText = item(2);
        CPaintFontHelper::paintLeftBottomFont(painter, rect.topLeft(), rect.bottomLeft(),
                                              QPoint(x1 + trunc32(kGolden * w), rect.bottom()), strText);
    }
}

void CLeftBottom2LinePainter::paintLine(QPainter& painter, QRect rect)
{
    drawSegment(painter, rect.left(), rect.bottom() + 1, rect.left() + trunc32(kGolden * rect.width()), rect.top());
    drawSegment(painter, rect.left(), rect.bottom() + 1, rect.right() + 1,
                rect.top() + trunc32(kGoldenRest * rect.height()));
}

void CLeftBottom2LinePainter::paintFont(QPainter& painter, QRect rect)
{
    const int x1 = rect.left();
    const int y1 = rect.top();
    const double w = rect.width();
    const double h = rect.height();
    if (hasItem(0))
        paintLeftPieces(painter, rect, item(0), x1 + trunc32(kGolden * w));
    if (hasItem(1) && !item(1).isEmpty()) {
        const double dLh = CBiasPainterHelper::lineHeight(painter);
        const double dTheta1 = std::atan(kGolden * h / w);
        const double dTheta2 = std::atan(kGolden * w / h);
        const double dWedge = kQuarter - dTheta2 - dTheta1;
        // The same distance as in the top-left painter, but measured up the flatter line; the
        // negative angle turns the text upward to the right, by 45 degrees in a square cell.
        const double dR = (dLh / 2) / std::sin(dWedge / 2);
        const QPoint anchor(x1 + trunc32(dR * std::cos(dTheta1)),
                            y1 - static_cast<int>(dLh) + trunc32(h - dR * std::sin(dTheta1)) - 3);
        drawRotated(painter, anchor, -(dTheta1 + dWedge / 2) * 180 / kHalfTurn,
                    QRect(0, 0, rect.right() + 1, rect.bottom() + 1), item(1));
    }
    if (hasItem(2)) {
        QString strText = item(2);
        CPaintFontHelper::paintRightBottomFont(painter, QPoint(rect.right(), y1 + trunc32(kGoldenRest * h)),
                                               rect.bottomRight(), rect.bottomLeft(), strText);
    }
}

void CLeftTopMultLinePainter::paintLine(QPainter& painter, QRect rect)
{
    const int n = getLineNumber();
    const double a = sectorAngle(n);
    // n is the number of texts, so n - 1 lines divide the cell. This loop draws those that meet
    // the right edge, the next one those that meet the bottom, with angles taken from the left
    // edge. For 4 texts in a 200 by 100 cell, this loop draws 82 and stops at 199; the next draws
    // 41 and 99 and stops at 241.
    for (int i = 1; i <= n; ++i) {
        // At i = n the angle is almost a quarter turn and the tangent exceeds 500 million; trunc32
        // caps a product that no longer fits an int, so the comparison below still ends the loop.
        const int d = trunc32(rect.width() * std::tan(i * a));
        if (d > rect.bottom() - rect.top())
            break;
        drawSegment(painter, rect.left(), rect.top(), rect.right() + 1, rect.top() + d);
    }
    for (int i = 1; i <= n; ++i) {
        const int e = trunc32(rect.height() * std::tan(i * a));
        if (e > rect.width())
            break;
        drawSegment(painter, rect.left(), rect.top(), rect.left() + e, rect.bottom() + 1);
    }
}

void CLeftTopMultLinePainter::paintFont(QPainter& painter, QRect rect)
{
    const int n = getLineNumber();
    const double a = sectorAngle(n);
    const double dLh = CBiasPainterHelper::lineHeight(painter);
    const double dR = (dLh / 2) / (n == 0 ? kHalfQuarterSine : std::sin(a / 2));
    for (int i = 0; i < n; ++i) {
        // Point on the sector's upper line where the sector is one line high. The turn below aims
        // the text along the middle: 11.25 degrees for the first of 4 texts, 78.75 for the last.
        const QPoint anchor(rect.left() + trunc32(dR * std::cos(i * a)),
                            rect.top() + trunc32(dR * std::sin(i * a)) + 3);
        drawRotated(painter, anchor, (i + 0.5) * 90 / n, QRect(0, 0, rect.right(), rect.bottom()), item(i));
    }
}

void CLeftBottomMultLinePainter::paintLine(QPainter& painter, QRect rect)
{
    const int n = getLineNumber();
    const double a = sectorAngle(n);
    const double w = rect.width();
    const double h = rect.height();
    for (int i = 1; i <= n; ++i) {
        const int e = trunc32(h * std::tan(i * a) + rect.left());
        if (e >= rect.right() + 1)
            break;
        drawSegment(painter, rect.left(), rect.bottom() + 1, e, rect.top());
    }
    for (int i = 1; i <= n; ++i) {
        const int f = trunc32(h - w * std::tan(i * a) + rect.top());
        if (f < rect.top())
            break;
        drawSegment(painter, rect.left(), rect.bottom() + 1, rect.right() + 1, f);
    }
}

void CLeftBottomMultLinePainter::paintFont(QPainter& painter, QRect rect)
{
    const int n = getLineNumber();
    const double a = sectorAngle(n);
    const double h = rect.height();
    const double dLh = CBiasPainterHelper::lineHeight(painter);
    const double dR = (dLh / 2) / (n == 0 ? kHalfQuarterSine : std::sin(a / 2));
    for (int i = 0; i < n; ++i) {
        const QPoint anchor(rect.left() + trunc32(dR * std::sin(i * a)),
                            rect.top() + trunc32(h - dR * std::cos(i * a)) - 1);
        // Taking off 90 degrees starts the fan at the left edge instead of the top one: 4 texts
        // run from -78.75 to -11.25 degrees.
        drawRotated(painter, anchor, (i + 0.5) * 90 / n - 90, QRect(0, 0, rect.right(), rect.bottom()), item(i));
    }
}

// Two texts need one line, three need two, and four or more get a fan. The painter keeps both
// pointers and its class fits the count at this moment, so the items must not shrink before it has
// painted.
std::unique_ptr<CBiasPainter> makeBiasPainter(int* pDirection, std::vector<QString>* pItems)
{
    const size_t nItems = pItems->size();
    if (nItems < 2 || (*pDirection != 0 && *pDirection != 1))
        return nullptr;
    const bool bTop = *pDirection == 0;
    if (nItems == 2)
        return bTop ? std::unique_ptr<CBiasPainter>(new CLeftTop1LinePainter(pDirection, pItems))
                    : std::unique_ptr<CBiasPainter>(new CLeftBottom1LinePainter(pDirection, pItems));
    if (nItems == 3)
        return bTop ? std::unique_ptr<CBiasPainter>(new CLeftTop2LinePainter(pDirection, pItems))
                    : std::unique_ptr<CBiasPainter>(new CLeftBottom2LinePainter(pDirection, pItems));
    return bTop ? std::unique_ptr<CBiasPainter>(new CLeftTopMultLinePainter(pDirection, pItems))
                : std::unique_ptr<CBiasPainter>(new CLeftBottomMultLinePainter(pDirection, pItems));
}
