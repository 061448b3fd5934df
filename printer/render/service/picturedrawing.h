#pragma once
// How a picture object's image is laid into its box (tiled, stretched,
// fitted or placed by its alignment), the same for the pixmaps the GUI thread
// draws and the images an export worker draws.

#include "PrintObject/ImageObject.h"

#include <QHash>
#include <QImage>
#include <QPair>
#include <QPainter>
#include <QPixmap>

namespace picturedrawing {

// Places a picture of one size (pw or ph) in a box side (w or h): the source
// offset when the picture is larger, else the box position moves.
void AlignSide(int nAlign, int nCentre, int nFar, int nBox, int nPicture, int& nPosition, int& nSource);

void DrawTiled(QPainter& painter, const QRect& rect, const QPixmap& pixmap);
void DrawTiled(QPainter& painter, const QRect& rect, const QImage& image);
void DrawInto(QPainter& painter, const QRect& rect, const QPixmap& pixmap);
void DrawInto(QPainter& painter, const QRect& rect, const QImage& image);
void DrawPart(QPainter& painter, const QPoint& at, const QPixmap& pixmap, const QRect& part);
void DrawPart(QPainter& painter, const QPoint& at, const QImage& image, const QRect& part);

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

// Draws the object's picture (a QPixmap or a QImage of its image) with the
// object's box moved by the offsets; scaledOf(box) gives the fitted copy.
template <typename Picture, typename ScaledOf>
void DrawPicture(QPainter& painter, const ImageObject& object, const Picture& picture, ScaledOf scaledOf,
                 int nOffsetX, int nOffsetY)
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

}  // namespace picturedrawing
