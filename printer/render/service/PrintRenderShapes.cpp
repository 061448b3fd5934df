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
    if (!dashes.isEmpty())
        pen.setDashPattern(dashes);
    return pen;
}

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

// Places a picture of one size (pw or ph) in a box side (w or h): the source
// offset when the picture is larger, else the box position moves.
void AlignSide(int nAlign, int nCentre, int nFar, int nBox, int nPicture, int& nPosition, int& nSource)
{
    nSource = 0;
    if (nAlign != nCentre && nAlign != nFar)
        return;
    const int nSpare = qAbs(nBox - nPicture) / (nAlign == nCentre ? 2 : 1);
    if (nBox < nPicture)
        nSource = nSpare;
    else
        nPosition += nSpare;
}

// Outline of a filled area: rounded rectangle (1), ellipse (2), else the rectangle.
QPainterPath AreaOutline(int nShape, const QRectF& rect)
{
    QPainterPath path;
    if (nShape == 1)
        path.addRoundedRect(rect, 15, 15, Qt::AbsoluteSize);
    else if (nShape == 2)
        path.addEllipse(rect);
    else
        path.addRect(rect);
    return path;
}

// Pixmaps on the GUI thread, images on a worker thread: the same drawing.
void DrawTiled(QPainter& painter, const QRect& rect, const QPixmap& pixmap)
{
    painter.drawTiledPixmap(rect, pixmap);
}

void DrawTiled(QPainter& painter, const QRect& rect, const QImage& image)
{
    painter.fillRect(rect, QBrush(image));
}

void DrawInto(QPainter& painter, const QRect& rect, const QPixmap& pixmap)
{
    painter.drawPixmap(rect, pixmap);
}

void DrawInto(QPainter& painter, const QRect& rect, const QImage& image)
{
    painter.drawImage(rect, image);
}

void DrawPart(QPainter& painter, const QPoint& at, const QPixmap& pixmap, const QRect& part)
{
    painter.drawPixmap(at.x(), at.y(), pixmap, part.x(), part.y(), part.width(), part.height());
}

void DrawPart(QPainter& painter, const QPoint& at, const QImage& image, const QRect& part)
{
    painter.drawImage(at.x(), at.y(), image, part.x(), part.y(), part.width(), part.height());
}

// The copy of a picture fitted into a box, made once per image and box.
template <typename Picture>
const Picture& FittedCopy(QHash<QPair<qint64, qint64>, Picture>& copies, const QImage& image, const Picture& picture,
                          const QSize& box)
{
    const QPair<qint64, qint64> key(image.cacheKey(), (static_cast<qint64>(box.width()) << 32) | box.height());
    auto it = copies.find(key);
    if (it == copies.end())
        it = copies.insert(key, picture.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation));
    return *it;
}

}  // namespace

void PrintRenderService::DrawLine(QPainter& painter, VXPrintObject* pObject)
{
    const auto* pLine = static_cast<LineObject*>(pObject);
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
        const qreal dSize = pLine->getBorderWidth() + 6;
        const auto head = [&](qreal x, qreal y, qreal dSign) {
            return QPolygonF({QPointF(x, y),
                              QPointF(x + dSign * dSize * qSin(dAngle + M_PI / 3),
                                      y + dSign * dSize * qCos(dAngle + M_PI / 3)),
                              QPointF(x + dSign * dSize * qSin(dAngle + 2 * M_PI / 3),
                                      y + dSign * dSize * qCos(dAngle + 2 * M_PI / 3))});
        };
        painter.save();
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
    if (typeid(*pObject->GetClassType()) != typeid(RoundedRect))
        return;
    const auto* pRect = static_cast<RoundedRect*>(pObject);
    painter.save();
    painter.setPen(PenOf(pRect->getBorderWidth(), IntToQColor(static_cast<int>(pRect->getBorderColor())),
                         OutlineDashes(pRect->getBorderStyle())));
    painter.setBrush(Qt::NoBrush);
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
    if (pArea->getStyle() == 1)
        return;
    const QRectF rect(pArea->getLeft() + pageLeftMargins, pArea->getTop() + pageTopMargins, pArea->getWidth(),
                      pArea->getHeight());
    QBrush brush;
    if (pArea->getBgColorStyle() == 2) {
        QLinearGradient gradient(rect.topLeft(), pArea->getBgDirection() == 1 ? rect.topRight() : rect.bottomLeft());
        gradient.setColorAt(0, IntToQColor(static_cast<int>(pArea->getBgColor1())));
        gradient.setColorAt(1, IntToQColor(static_cast<int>(pArea->getBgColor2())));
        brush = QBrush(gradient);
    } else {
        // The top byte of the colour says whether the area is filled at all.
        if (((pArea->getBackColor() >> 24) & 0xFF) == 0)
            return;
        brush = QBrush(IntToQColor(static_cast<int>(pArea->getBackColor())), BrushStyleOf(pArea->getStyle()));
    }
    painter.save();
    painter.fillPath(AreaOutline(pArea->getShape(), rect), brush);
    painter.restore();
}

void PrintRenderService::DrawImage(QPainter& painter, VXPrintObject* pObject, int nOffsetX, int nOffsetY)
{
    const auto* pImageObject = static_cast<ImageObject*>(pObject);
    const QImage* pImage = pImageObject->getImage();
    if (fileType == PrintDataSourceBook || !pImage || pImage->isNull())
        return;
    if (m_bWorker) {
        const QImage& converted = WorkerImageOf(*pImage);
        DrawPicture(
            painter, *pImageObject, converted,
            [&](const QSize& box) -> const QImage& {
                return FittedCopy(m_scaledWorkerImages, *pImage, converted, box);
            },
            nOffsetX, nOffsetY);
        return;
    }
    const QPixmap& pixmap = PixmapOf(*pImage);
    DrawPicture(
        painter, *pImageObject, pixmap,
        [&](const QSize& box) -> const QPixmap& { return FittedCopy(m_scaledPixmaps, *pImage, pixmap, box); },
        nOffsetX, nOffsetY);
}

template <typename Picture, typename ScaledOf>
void PrintRenderService::DrawPicture(QPainter& painter, const ImageObject& object, const Picture& picture,
                                     ScaledOf scaledOf, int nOffsetX, int nOffsetY)
{
    int pw = picture.width();
    int ph = picture.height();
    int x = static_cast<int>(nOffsetX + object.getLeft());
    int y = static_cast<int>(nOffsetY + object.getTop());
    const int w = static_cast<int>(object.getWidth());
    const int h = static_cast<int>(object.getHeight());
    int sx = 0;
    int sy = 0;

    painter.save();
    switch (object.getPicLayout()) {
    case 1:
        // Tiles start at the painter's origin on some devices (PDF), so the
        // origin is moved to the box.
        painter.translate(x, y);
        DrawTiled(painter, QRect(0, 0, w, h), picture);
        break;
    case 2:
        DrawInto(painter, QRect(x, y, w, h), picture);
        break;
    case 3: {
        const Picture& scaled = scaledOf(QSize(w, h));
        pw = scaled.width();
        ph = scaled.height();
        AlignSide(object.getHAlign(), 2, 4, w, pw, x, sx);
        AlignSide(object.getVAlign(), 32, 64, h, ph, y, sy);
        DrawPart(painter, QPoint(x, y), scaled, QRect(sx, sy, pw, ph));
        break;
    }
    case 0:
    case 99:
        AlignSide(object.getHAlign(), 2, 4, w, pw, x, sx);
        AlignSide(object.getVAlign(), 32, 64, h, ph, y, sy);
        DrawPart(painter, QPoint(x, y), picture, QRect(sx, sy, qMin(w, pw - sx), qMin(h, ph - sy)));
        break;
    default:
        break;
    }
    painter.restore();
}

const QPixmap& PrintRenderService::PixmapOf(const QImage& image)
{
    auto it = m_pixmaps.find(image.cacheKey());
    if (it == m_pixmaps.end())
        it = m_pixmaps.insert(image.cacheKey(), QPixmap::fromImage(image));
    return *it;
}

// The image in the format the GUI thread's pixmap of it has, so a worker's
// PDF embeds the same picture data.
const QImage& PrintRenderService::WorkerImageOf(const QImage& image)
{
    auto it = m_workerImages.find(image.cacheKey());
    if (it == m_workerImages.end()) {
        const QImage::Format emFormat =
            image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        it = m_workerImages.insert(image.cacheKey(), image.convertToFormat(emFormat));
    }
    return *it;
}
