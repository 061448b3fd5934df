// Lines, outlines, filled areas and images of PrintRenderService. Each routine
// sets the pen or brush it draws with. A line leaves its pen set: the next line
// of the same style (a grid's borders) then changes nothing on the device; what
// else a routine changes it saves and restores.

#include "render/service/PrintRenderService.h"

#include "GlobalData.h"
#include "PrintObject/PrintObjects.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <typeinfo>

namespace {

// Dash patterns in multiples of the pen width; empty means solid. Lines and
// outlines read the same codes differently.
QVector<qreal> LineDashes(int nCode)
{
    // Each list has an even length, because Qt wants dashes and gaps in pairs. Code 2 with a pen 2
    // wide gives dashes of 20 and gaps of 8. Codes not listed, 0 and 1 among them, are solid.
    switch (nCode) {
    case 2: return {10, 4, 10, 4};
    case 3: return {3, 4, 3, 4};
    case 4: return {10, 4, 2, 4, 10, 4, 2, 4};
    case 5: return {10, 4, 2, 4, 2, 4, 10, 4, 2, 4, 2, 4};
    case 11: return {1, 2, 1, 2};
    case 12: return {4, 4, 4, 4};
    case 13: return {2, 3, 2, 3};
    case 14: return {10, 4, 4, 4, 10, 4, 4, 4};
    case 15: return {10, 4, 4, 4, 2, 4, 10, 4, 4, 4, 2, 4};
    default: return {};
    }
}

QVector<qreal> OutlineDashes(int nCode)
{
    // Code 4 is 10, 4, 4, 4 here but 10, 4, 2, 4 for a line, and codes 11 to 15 have no pattern
    // here, so an outline with one of them is solid. Merging the two tables would change what is
    // printed.
    switch (nCode) {
    case 2: return {15, 4, 15, 4};
    case 3: return {4, 4, 4, 4};
    case 4: return {10, 4, 4, 4, 10, 4, 4, 4};
    case 5: return {10, 4, 4, 4, 4, 4, 10, 4, 4, 4, 4, 4};
    default: return {};
    }
}

QPen PenOf(qreal dWidth, const QColor& color, const QVector<qreal>& dashes)
{
    QPen pen;
    pen.setWidthF(dWidth);
    pen.setColor(color);
    // A pattern switches the pen to Qt's custom dash style; without one it keeps the default solid
    // style. A width of 0 gives a cosmetic pen, one device pixel wide at every scale.
    if (!dashes.isEmpty())
        pen.setDashPattern(dashes);
    return pen;
}

// Code 1 and unknown codes give no brush, and with that nothing is filled.
Qt::BrushStyle BrushStyleOf(int nCode)
{
    switch (nCode) {
    case 0: return Qt::SolidPattern;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::BDiagPattern;
    case 5: return Qt::FDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
    }
}

// Outline of a filled area: rounded rectangle (1), ellipse (2), else the rectangle.
QPainterPath AreaOutline(int nShape, const QRectF& rect)
{
    QPainterPath path;
    // The radius of 15 is also the one in DrawRoundedRect, so fill and outline of the same
    // rectangle share their corners. Qt cuts it to half the side where that is shorter: 10 across
    // an area 20 wide.
    if (nShape == 1)
        path.addRoundedRect(rect, 15, 15, Qt::AbsoluteSize);
    else if (nShape == 2)
        path.addEllipse(rect);
    else
        path.addRect(rect);
    return path;
}

}  // namespace

void PrintRenderService::DrawLine(QPainter& painter, VXPrintObject* pObject)
{
    const auto* pLine = static_cast<LineObject*>(pObject);
    // A hidden grid line leaves before the pen is touched, so the pen of the line before stays
    // set.
    if (pLine->getTableLine() && !showGridline)
        return;
    const QColor color = IntToQColor(static_cast<int>(pLine->getColor()));
    painter.setPen(PenOf(pLine->getBorderWidth(), color, LineDashes(pLine->getBorderStyle())));
    const qreal x1 = static_cast<float>(pLine->getX1() + pageLeftMargins);
    const qreal y1 = static_cast<float>(pLine->getY1() + pageTopMargins);
    const qreal x2 = static_cast<float>(pLine->getX2() + pageLeftMargins);
    const qreal y2 = static_cast<float>(pLine->getY2() + pageTopMargins);
    painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));

    if (pLine->getArrowBegin() || pLine->getArrowEnd()) {
        // Heads point outwards: the start head's base lies towards the end and
        // the end head's base towards the start.
        const qreal dAngle = qAtan2(-(y2 - y1), x2 - x1);
        // The angle takes y negated because y grows downwards on the page. For a level line from
        // (0, 0) to (100, 0), 1 wide, the angle is 0 and the size 7: the start head's base corners
        // lie near (6.06, 3.5) and (6.06, -3.5), the end head's near (93.94, -3.5) and (93.94,
        // 3.5).
        const qreal dSize = pLine->getBorderWidth() + 6;
        const auto head = [&](qreal x, qreal y, qreal dSign) {
            return QPolygonF({QPointF(x, y),
                              QPointF(x + dSign * dSize * qSin(dAngle + M_PI / 3),
                                      y + dSign * dSize * qCos(dAngle + M_PI / 3)),
                              QPointF(x + dSign * dSize * qSin(dAngle + 2 * M_PI / 3),
                                      y + dSign * dSize * qCos(dAngle + 2 * M_PI / 3))});
        };
        painter.save();
        // The line's own pen may be dashed or wide and would outline the heads that way, so they
        // get a plain solid one.
        painter.setPen(QPen(color));
        painter.setBrush(QBrush(color, Qt::SolidPattern));
        if (pLine->getArrowBegin())
            painter.drawPolygon(head(x1, y1, 1), Qt::OddEvenFill);
        if (pLine->getArrowEnd())
            painter.drawPolygon(head(x2, y2, -1), Qt::OddEvenFill);
        painter.restore();
    }
}

void PrintRenderService::DrawRoundedRect(QPainter& painter, VXPrintObject* pObject)
{
    // The comparison is for the exact type: what GetClassType() points to must be a RoundedRect
    // itself, not a class derived from it, or nothing is drawn.
    if (typeid(*pObject->GetClassType()) != typeid(RoundedRect))
        return;
    const auto* pRect = static_cast<RoundedRect*>(pObject);
    painter.save();
    painter.setPen(PenOf(pRect->getBorderWidth(), IntToQColor(static_cast<int>(pRect->getBorderColor())),
                         OutlineDashes(pRect->getBorderStyle())));
    // With the painter's current brush the inside would be filled too and cover what was drawn
    // there before.
    painter.setBrush(Qt::NoBrush);
    // Qt centres the stroke on the rectangle's edge, so a border 4 wide reaches 2 beyond it on
    // each side.
    painter.drawRoundedRect(QRectF(pRect->getLeft() + pageLeftMargins, pRect->getTop() + pageTopMargins,
                                   pRect->getWidth(), pRect->getHeight()),
                            15, 15, Qt::AbsoluteSize);
    painter.restore();
}

void PrintRenderService::DrawEllipse(QPainter& painter, VXPrintObject* pObject)
{
    if (typeid(*pObject->GetClassType()) != typeid(Ellipse))
        return;
    const auto* pEllipse = static_cast<Ellipse*>(pObject);
    painter.save();
    painter.setPen(PenOf(pEllipse->getBorderWidth(), IntToQColor(static_cast<int>(pEllipse->getBorderColor())),
                         OutlineDashes(pEllipse->getBorderStyle())));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(pEllipse->getLeft() + pageLeftMargins, pEllipse->getTop() + pageTopMargins,
                               pEllipse->getWidth(), pEllipse->getHeight()));
    painter.restore();
}

void PrintRenderService::DrawPolygon(QPainter& painter, VXPrintObject* pObject)
{
    const auto* pArea = static_cast<PolygonObject*>(pObject);
    // Style 1 means no fill and is tested first, so it suppresses a gradient as well.
    if (pArea->getStyle() == 1)
        return;
    const QRectF rect(pArea->getLeft() + pageLeftMargins, pArea->getTop() + pageTopMargins, pArea->getWidth(),
                      pArea->getHeight());
    QBrush brush;
    if (pArea->getBgColorStyle() == 2) {
        // Direction 1 runs from left to right, any other from top to bottom. The end points are
        // page coordinates, so they must come from the same rectangle that is filled.
        QLinearGradient gradient(rect.topLeft(), pArea->getBgDirection() == 1 ? rect.topRight() : rect.bottomLeft());
        gradient.setColorAt(0, PaintedColor(IntToQColor(static_cast<int>(pArea->getBgColor1()))));
        gradient.setColorAt(1, PaintedColor(IntToQColor(static_cast<int>(pArea->getBgColor2()))));
        brush = QBrush(gradient);
    } else {
        // The top byte of the colour says whether the area is filled at all.
        if (((pArea->getBackColor() >> 24) & 0xFF) == 0)
            return;
        // The colour goes in unchanged here; only gradient stops pass through PaintedColor.
        brush = QBrush(IntToQColor(static_cast<int>(pArea->getBackColor())), BrushStyleOf(pArea->getStyle()));
    }
    painter.save();
    painter.fillPath(AreaOutline(pArea->getShape(), rect), brush);
    painter.restore();
}

QColor PrintRenderService::PaintedColor(const QColor& color) const
{
    if (!m_bPaintsGrey)
        return color;
    // The grey the printer's engine makes of a plain colour.
    const int nGrey = qGray(color.rgb());
    // The alpha is put back because the grey is made from red, green and blue alone. Pure red
    // (255, 0, 0) becomes 87 in all three channels.
    return QColor(nGrey, nGrey, nGrey, color.alpha());
}

void PrintRenderService::DrawImage(QPainter& painter, VXPrintObject* pObject, int nOffsetX, int nOffsetY)
{
    const auto* pImageObject = static_cast<ImageObject*>(pObject);
    const QImage* pImage = pImageObject->getImage();
    // The pointer is tested before isNull() is called on it.
    if (fileType == PrintDataSourceBook || !pImage || pImage->isNull())
        return;
    m_pPainting->DrawPicture(painter, *pImageObject, *pImage, nOffsetX, nOffsetY);
}
